-- No format reads line by line: no loader is made, and the file access given is not kept.
function make()
	access = Lua__FileAccess()
	loader = ImageLoader:open_image('picture.png', access)
end
kept_names = { 'access' }
function drop()
	access, loader = nil, nil
end
