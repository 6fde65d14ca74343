-- Opens the window (its renderer registers the render types) and gives the text forms of a matrix and a colour.
main = Main:create(VideoMode(64, 64, false, false))
assert(main, 'no application object')
persist = IAPI_Persist:get_singleton()
function matrix_text(m)
  local t = {}
  for col = 0, 3 do for row = 0, 3 do t[#t + 1] = string.format('%.9g', m:get(col, row)) end end
  return table.concat(t, ',')
end
function color_text(c) return c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a end
