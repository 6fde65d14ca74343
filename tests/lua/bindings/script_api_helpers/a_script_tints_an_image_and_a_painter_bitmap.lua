image = Image(1, 1, Image.FORMAT_RGBA) image:put_pixel(0, 0, Color(30, 60, 90, 100))
tinted = HelpersC:mix_image_color(image, Color(255, 255, 0))
local p = tinted:get_pixel(0, 0) pixel = p.r .. ' ' .. p.g .. ' ' .. p.b .. ' ' .. p.a
HelpersC:mix_bitmap_color(painter, @bitmap@, GUI.Color(0, 255, 0, 9))
HelpersC:mix_bitmap_color(painter, @bitmap@, Color(0, 255, 0))
HelpersC:mix_textures_begin(0, 0) empty = tostring(HelpersC:mix_textures_end())
painter = nil
