-- The script of PlatformApi.AScriptDownloadsAFileAndWritesItWithFileAccess.
local client = HTTPClient()
assert(client:connect('127.0.0.1', port) == OK)
assert(client:get('/data/3000', -1, -1, false) == OK)
local deadline = os.time() + 20
while client:get_status() ~= HTTPClient.STATUS_DATA_READY do
  assert(client:get_status() ~= HTTPClient.STATUS_ERROR, 'request failed')
  assert(client:poll() == OK)
  assert(os.time() < deadline, 'no reply')
end
total = client:get_total_file_size()
local file = FileAccess:create()
assert(file:open(path, FileAccess.WRITE) == OK)
local turn = 0
while client:data_left() > 0 do
  turn = turn + 1
  local piece
  if turn % 2 == 0 then piece = client:read(1000) else local n, bytes = client:get_data(700) piece = bytes end
  if piece and #piece > 0 then file:store_buffer(piece) end
  assert(os.time() < deadline, 'body incomplete')
end
file:close()
file:delete()
client:close()
client:delete()
