surface:create(Surface.PRIMITIVE_LINES, Surface.FORMAT_ARRAY_VERTEX + Surface.FORMAT_ARRAY_INDEX, 0, 2, 2)
surface:create(Surface.PRIMITIVE_POINTS, Surface.FORMAT_ARRAY_VERTEX, 0, 9)
surface:set_array(Surface.ARRAY_INDEX, @indices@)
gone = surface:get_array(Surface.ARRAY_INDEX)
