-- A stored lamp (the global lamp, stored by the test) held by a variant file and by a stored holder, read back in a later run once the lamp can no longer be loaded.
local persist = IAPI_Persist:get_singleton()

-- The first run: the lamp alone, the lamp on a shelf beside a number, and a
-- plain number in the variant file; the lamp and a number in the holder.
function first_run(file)
  local vf = VariantFile()
  vf:set("lamp", lamp)
  vf:set("shelf", { lamp, 7 })
  vf:set("wick", 3)
  local holder = IAPIData()
  holder:set("lamp", lamp)
  holder:set("wick", 3)
  return vf:save(file) .. " " .. persist:save(holder, "obj/holder")
end

local function text(value)
  return value == nil and "nil" or tostring(value)
end

-- A later run: what the variant file gives back and answers, as text.
function next_run(file)
  local vf = VariantFile()
  local loaded = vf:load(file)
  -- An array comes as a Variant, indexed from 0.
  local shelf = vf:get("shelf")
  local got = "load " .. loaded .. ", lamp " .. text(vf:get("lamp")) .. ", shelf " .. text(shelf and shelf[0]) ..
      " " .. text(shelf and shelf[1]) .. ", wick " .. text(vf:get("wick"))
  -- A save back would write the nulls over the stored references.
  got = got .. ", save " .. vf:save(file)
  -- Once the lost values are set anew, the file takes them.
  vf:set("lamp", "gone")
  vf:set("shelf", 7)
  return got .. ", then " .. vf:save(file)
end

-- The holder as the object database gives it back.
function holder_run()
  local holder = persist:load("obj/holder")
  if not holder then
    return "no holder"
  end
  return "lamp " .. text(holder:get("lamp")) .. ", wick " .. text(holder:get("wick"))
end
