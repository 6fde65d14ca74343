-- A door and its key, stored objects that refer to each other, saved in one run and loaded, checked and saved back in the next ones.
local persist = IAPI_Persist:get_singleton()

-- The first run, as a game writes them: the door first, then the key that
-- names it, then the door again with its key. Gives the three answers.
function first_run()
  local door = IAPIData() door:set("name", "door")
  local a = persist:save(door, "obj/door")
  local key = IAPIData() key:set("name", "key") key:set("door", door)
  local b = persist:save(key, "obj/key")
  door:set("key", key)
  local c = persist:save(door, "obj/door")
  door:set("key", nil) -- the two hold each other: let them go
  return a .. " " .. b .. " " .. c
end

-- A later run: what the stored door gives back, as text. "door key door
-- (the same door)" when the link came back whole.
function next_run()
  local door = persist:load("obj/door")
  if not door then
    return "no door"
  end
  local key = door:get("key")
  if not key then
    return "door without a key"
  end
  local back = key:get("door")
  local text = door:get("name") .. " " .. key:get("name") .. " "
  if not back then
    text = text .. "nil"
  else
    text = text .. back:get("name") .. (back == door and " (the same door)" or " (another door)")
  end
  -- Saved back both, as a game that changed nothing saves its objects.
  saved_back = persist:save(door, "obj/door") .. " " .. persist:save(key, "obj/key")
  door:set("key", nil)
  return text
end
