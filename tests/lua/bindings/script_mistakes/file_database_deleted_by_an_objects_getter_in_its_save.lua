-- A file object database deleted by the getter of the object it saves: the delete is refused.
DirAccess:create():make_dir('db')
local db = IAPI_DB_File('db')
local o = Lua__IAPIData()
o:IAPIData__set('a', 1)
o:tolua__set_instance({ get = function(self, path) db:delete() return self:IAPIData__get(path) end })
print('saved ' .. db:save(o, '/thing'))
