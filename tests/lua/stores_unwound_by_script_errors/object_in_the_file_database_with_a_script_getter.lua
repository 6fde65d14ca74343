-- An object of the file object database whose getter override answers its property 'b' with the marker of the round: round(marker) saves it under '/saved' and answers the save's answer; stored() answers a new load's answer and the property it gives back.
DirAccess:create():make_dir(dir)
db = IAPI_DB_File(dir)
local marker
object = Lua__IAPIData()
object:IAPIData__set('b', 'base')
object:tolua__set_instance({
	get = function(self, path)
		if path == 'b' then
			return marker
		end
		return object:IAPIData__get(path)
	end,
})

function round(m)
	marker = m
	return db:save(object, '/saved')
end

function stored()
	local back = IAPIData()
	local answer = db:load(back, db:get_ID('/saved'))
	return tostring(answer) .. ' ' .. tostring(back:get('b'))
end
