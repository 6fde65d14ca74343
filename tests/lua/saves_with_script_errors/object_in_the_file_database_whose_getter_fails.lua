-- An object of the file object database whose getter fails as object_whose_getter_fails.lua makes it.
local dir = folder .. '/objects'
DirAccess:create():make_dir(dir)
db = IAPI_DB_File(dir)
local o = object_whose_getter_fails()

function save(m)
	prepare(m)
	local answer = db:save(o, '/saved')
	file = dir .. '/' .. o:get_ID()
	return answer
end

-- The property as the database gives it back.
function stored()
	return stored_property(db, o)
end
