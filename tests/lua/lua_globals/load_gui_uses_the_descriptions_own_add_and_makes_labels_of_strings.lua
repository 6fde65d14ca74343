-- The script of GlobalsTest.LoadGuiUsesTheDescriptionsOwnAddAndMakesLabelsOfStrings.
parent = Fake:new() parent.label = 'parent'
label = load_gui({}, 'hello', parent)
assert(label.is_fake and label.args[1] == 'hello')
load_gui({}, { type = Fake, add = function(obj, p) note('own add', p.label) end }, parent)
same = load_gui({}, { plain = 5 }, parent)
assert(same == parent and parent.plain == 5)
