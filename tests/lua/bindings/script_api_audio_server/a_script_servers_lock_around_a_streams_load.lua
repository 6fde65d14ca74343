-- The script of ScriptAudioServer.AnErrorWhileAStreamUnlocksAScriptServerReachesTheScript: a script audio server counting its locks, and a stream whose load (of a file that is not there) takes the server's lock; round() loads once and says how often it locked and by how much the held count changed.
server = Lua__AudioServer:new()
held, locks = 0, 0
server:tolua__set_instance({
  lock = function(self) held = held + 1 locks = locks + 1 end,
  unlock = function(self) held = held - 1 end,
})
stream = AudioStreamOGGVorbis()
function round()
  locks = 0
  local before = held
  local err = stream:load_stream("res://no_such_stream.ogg")
  return "locks " .. locks .. ", held change " .. (held - before) .. ", answer " .. tostring(err)
end
