-- A module that begins with a byte order mark, as the main script does.
return { name = "helper" }
