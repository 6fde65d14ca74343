-- A config file keeps its file access while it lives; both go with the script's handles.
function make()
	access = Lua__FileAccess()
	config = ConfigFile(access)
end
kept_names = { 'access' }
function drop()
	access, config = nil, nil
end
