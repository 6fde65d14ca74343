d:add_option('red')
d:add_option('green')
d:add_option('blue')
