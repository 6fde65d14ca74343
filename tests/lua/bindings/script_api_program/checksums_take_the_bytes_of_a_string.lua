-- The script of ScriptApiProgram.ChecksumsTakeTheBytesOfAString.
print(MD5Checksum:compute('abc', 3):as_string(), MD5Checksum:compute('abc', 99):as_string())
print(MD5Checksum:compute('abc', -5):as_string())
local d = MD5Checksum.Digest()
print(#d.digest, d:is_zero(), MD5Checksum.Digest.ZERO:is_zero())
d.digest = MD5Checksum:compute('abc', 3).digest
print(d:as_string(), d == MD5Checksum.Digest('900150983cd24fb0d6963f7d28e17f72'))
print((pcall(function() d.digest = 'short' end)))
