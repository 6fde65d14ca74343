got = {}
r = {}
function r:on(object, on) got[#got + 1] = tolua.type(object) .. ' ' .. tostring(on) kept = object end
function r:on_entry(object) got[#got + 1] = object:get_text() kept = object end
ids = { entry:connect(r, 'on_entry'), checked:connect(r, 'on'), activated:connect(r, 'on') }
