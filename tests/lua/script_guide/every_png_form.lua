-- Loads every picture that forms/forms.txt names and prints what the loader made of it: the name and the error, then, when it loaded, the format, the size and every pixel as r,g,b,a.
for line in io.lines("forms/forms.txt") do
	local name = string.match(line, "^(%S+)")
	local image = Image()
	local err = ImageLoader:load_image("res://forms/" .. name .. ".png", image)
	local out = { name, err }
	if err == OK then
		table.insert(out, image:get_format())
		table.insert(out, image:get_width())
		table.insert(out, image:get_height())
		for y = 0, image:get_height() - 1 do
			for x = 0, image:get_width() - 1 do
				local c = image:get_pixel(x, y)
				table.insert(out, c.r .. "," .. c.g .. "," .. c.b .. "," .. c.a)
			end
		end
	end
	print(table.concat(out, " "))
end
