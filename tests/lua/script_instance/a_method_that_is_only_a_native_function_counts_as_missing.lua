-- The script of ScriptInstanceTest.AMethodThatIsOnlyANativeFunctionCountsAsMissing.
class('Native')
Native._get = IAPI.get
Native._call = IAPI.call
Native._set = function() table.insert(calls, 'set') end
return Native
