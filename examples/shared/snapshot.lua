-- The examples' snapshots: a texture the size of the window that a frame is copied into, read back as an image once the loop ends.
local snapshot = {}
snapshot.__index = snapshot

-- The size of the window, so that no pixel is resampled.
function snapshot.new(renderer, width, height)
	local self = setmetatable({ renderer = renderer, width = width, height = height }, snapshot)
	self.texture = renderer:create_texture()
	assert(self.texture:create(width, height, Image.FORMAT_RGB, 0) == 0, "no texture for the snapshot")
	return self
end

-- Copies the frame drawn so far; called before the frame ends.
function snapshot:take()
	self.renderer:render_to_texture(self.texture)
end

-- The last frame taken, as an image.
function snapshot:image()
	local image = Image()
	assert(self.texture:copy_area(0, 0, self.width, self.height, image) == 0, "the snapshot cannot be read back")
	return image
end

local function colour(image, x, y)
	local c = image:get_pixel(x, y)
	return string.format("%d,%d,%d", c.r, c.g, c.b)
end

-- Prints the colours of the frame's centre and of its four corners, as "centre R,G,B" and "corners ...".
function snapshot:print_centre_and_corners()
	local image, w, h = self:image(), self.width, self.height
	print("centre " .. colour(image, w / 2, h / 2))
	print("corners " .. colour(image, 0, 0) .. " " .. colour(image, w - 1, 0) .. " " .. colour(image, 0, h - 1) .. " " .. colour(image, w - 1, h - 1))
end

return snapshot
