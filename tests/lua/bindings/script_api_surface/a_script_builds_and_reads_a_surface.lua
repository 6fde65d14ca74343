surface:create(Surface.PRIMITIVE_TRIANGLES, Surface.FORMAT_ARRAY_VERTEX + Surface.FORMAT_ARRAY_COLOR, 2, 2)
surface:set_array(Surface.ARRAY_VERTEX, @vertices@)
surface:set_array(Surface.ARRAY_COLOR, @colors@)
