-- The script of ScriptBroadPhase.AVolumeQueryAnswersEachBodyItMeets.
m = Matrix4() m:set_translation(Vector3(1.5, 0, 0))
count, list = bp:intersect_volume_and_fetch_contacts(q, m, Vector3(), 8)
names = {}
for i, contact in ipairs(list) do
  names[#names + 1] = (contact.against == a and 'a' or contact.against == b and 'b' or '?') ..
    string.format(' %.4f %.4f', math.abs(contact.dir.x), contact.dir:length())
end
table.sort(names)
