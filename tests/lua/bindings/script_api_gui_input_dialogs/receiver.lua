calls = ''
r = {}
function r:text(t) calls = calls .. 'text:' .. t .. ' ' end
function r:number(n) calls = calls .. 'number:' .. n .. ' ' end
function r:id(i) calls = calls .. 'id:' .. i .. ' ' end
function r:option(i, t) calls = calls .. 'option:' .. i .. ':' .. t .. ' ' end
function r:cancel() calls = calls .. 'cancel ' end
