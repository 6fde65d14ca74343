#!/usr/bin/env python3
# Hook-class generator: reads the declaration table (hooks.def) and writes the Lua__ hook classes (C++) and their package declarations.
"""The declaration table, one block per script-overridable engine class:

    set NAME                    a named list of hook declarations, reused by
        <C++ declaration>       several hook classes (one per line)
        hooks SET [SET ...]     the declarations of these sets, in order
        less NAME ...           without the declarations of these names
    end

    hook ENGINE_CLASS           e.g. IAPI, GUI::Button
        include PATH            the engine class's header (relative to src/)
        hooks SET [SET ...]     the hooks of these sets, in order
        less NAME ...           without the hooks of these names so far (a
                                script method of such a name is the script's
                                own: the engine never calls it)
        <C++ declaration>       one more hook
        pure NAME ...           operations the engine class leaves abstract
        base NAME ...           operations scripts reach as ENGINE__NAME
        new (ARGS)              a constructor (one line per overload)
        delete                  scripts may delete the object
        stop NAME=VALUE ...     what an abstract operation answers when the
                                override is missing or fails, where the
                                neutral value would keep an engine loop over
                                the object going (eof_reached=true)
    end

    numbers TYPE ...            types (enumerations) passed as Lua numbers

A declaration is written as in the engine's header, with defaults where the
base call takes them ("unsigned int p_usage=11"); the override leaves them out.
Overloads of one operation share its name (pure and base name them all).
A "const char *" parameter reaches the script as a string; a number or bool
passed by non-const pointer or reference is an out-parameter: the override
returns it after its own result, in parameter order.

Values that need more than one Lua value's worth of care:
  const uint8_t *p_values[p_count]  a pointer to numbers that holds as many
                            elements as the parameter named in brackets says
                            (or as the number in brackets, "p_values[8]").
                            The override gets them as a table (bytes as a
                            string); a non-const one is room the override fills:
                            it is given an empty table to fill, or returns a
                            table (bytes also as a string). What it leaves out
                            reads as 0. The script API's form of such a base
                            call is written by hand.
  IRef<Light> *p_lights[p_count]  a pointer to objects (counted references or
                            value types), read by the engine only: the override
                            gets them as a table (value types lent for the call).
                            A count may also be a parameter times a number
                            ("p_uvs[p_points*2]").
  const Vector<Variant> &   the values as a table; the base call's script form
                            is written by hand.
  Variant &r_value          an in-out parameter: the override is given the value
                            and returns the new one after its own result.
"""

import os
import re
import sys

NUMBER_TYPES = {
    'int', 'unsigned int', 'unsigned', 'long', 'unsigned long', 'long long', 'unsigned long long',
    'short', 'unsigned short', 'char', 'unsigned char', 'signed char', 'float', 'double', 'real_t',
    'Uint8', 'Sint8', 'Uint16', 'Sint16', 'Uint32', 'Sint32', 'Uint64', 'Sint64', 'size_t', 'ObjID',
    'uint8_t', 'int8_t', 'uint16_t', 'int16_t', 'uint32_t', 'int32_t', 'uint64_t', 'int64_t',
}


class DefError(Exception):
    pass


def split_top(text, sep=','):
    """Splits at sep outside <>, () and []."""
    parts, depth, cur = [], 0, ''
    for ch in text:
        if ch in '<([':
            depth += 1
        elif ch in '>)]':
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur)
            cur = ''
        else:
            cur += ch
    if cur.strip():
        parts.append(cur)
    return [p.strip() for p in parts]


class Type:
    """A C++ type as a hook sees it: kind, bare name, const, pointer/reference."""

    def __init__(self, text, numbers):
        t = ' '.join(text.replace('*', ' * ').replace('&', ' & ').split())
        self.text = text.strip()
        self.ref = t.endswith('&')
        self.ptr = t.endswith('*')
        if self.ref or self.ptr:
            t = t[:-1].strip()
        self.const = t.startswith('const ')
        if self.const:
            t = t[6:].strip()
        self.name = t.replace(' < ', '<').replace(' > ', '>').replace('< ', '<').replace(' >', '>')
        self.name = re.sub(r'\s*([<>,])\s*', r'\1', self.name).replace('>>', '> >')
        # Inside template arguments the marks join their type ("const Face3&"),
        # as the registered type names write them.
        self.name = re.sub(r'\s+([&*])', r'\1', self.name)
        basic = 'bool' if self.name == 'bool' else 'number' if (self.name in NUMBER_TYPES or self.name in numbers) else None
        self.basic = basic
        if self.name == 'char' and self.ptr and self.const:
            # Text the caller keeps: a Lua string either way.
            self.kind = 'cstring'
        elif basic and self.name != 'char' and not self.const and (self.ptr or self.ref):
            # An out-parameter: the override returns it after its own result.
            self.kind = 'out'
        elif self.name == 'void' and not self.ptr:
            self.kind = 'void'
        elif self.name == 'void' and self.ptr:
            self.kind = 'userdata'
        elif self.name == 'bool' and not self.ptr:
            self.kind = 'bool'
        elif (self.name in NUMBER_TYPES or self.name in numbers) and not self.ptr:
            self.kind = 'number'
        elif self.name == 'String' and not self.ptr:
            self.kind = 'string'
        elif self.name == 'Variant' and not self.ptr:
            self.kind = 'variant'
        elif (self.name.startswith('IRef<') or self.name in ('IObjRef', 'IAPIRef')) and not self.ptr:
            self.kind = 'iref'
        elif self.ptr:
            self.kind = 'pointer'
        elif self.ref:
            self.kind = 'reference'
        else:
            self.kind = 'value'

    def usertype(self):
        return ('const ' if self.const else '') + self.name


class Param:
    def __init__(self, text, numbers):
        # The package's parameter marks ("tolua_nil": the engine takes a null
        # pointer; "tolua_kept": it keeps the object) are the package's alone.
        m = re.match(r'^\s*((?:tolua_(?:nil|kept)\s+)*)(.*)$', text, re.S)
        self.marks = m.group(1).split()
        text = m.group(2)
        default = None
        if '=' in text:
            text, default = text.split('=', 1)
            default = default.strip()
        # "p_values[p_count]": the pointer holds p_count elements ("p_values[8]":
        # always that many; "p_uvs[p_points*2]": twice p_points).
        self.count = None
        m = re.match(r'^(.*?)\[\s*([A-Za-z_][A-Za-z_0-9]*|[0-9]+)\s*(?:\*\s*([0-9]+)\s*)?\]\s*$', text.strip())
        self.count_param = None
        if m:
            text, self.count_param = m.group(1), m.group(2)
            self.count = self.count_param + ('*' + m.group(3) if m.group(3) else '')
        # How the package declares the parameter, when not as the engine does.
        self.package_form = None
        m = re.match(r'^(.*?)([A-Za-z_][A-Za-z_0-9]*)\s*$', text.strip())
        if not m:
            raise DefError('cannot read parameter "%s"' % text)
        self.type = Type(m.group(1), numbers)
        self.name = m.group(2)
        self.default = default

    def decl(self, with_default):
        if with_default and self.package_form:
            return self.package_form
        s = '%s %s' % (self.type.text, self.name)
        if with_default and self.marks:
            s = ' '.join(self.marks) + ' ' + s
        if with_default and self.default is not None:
            s += '=' + self.default
        return s


class Method:
    def __init__(self, text, numbers):
        m = re.match(r'^(.*?)\b([A-Za-z_][A-Za-z_0-9]*)\s*\((.*)\)\s*(const)?\s*;?\s*$', text.strip())
        if not m:
            raise DefError('cannot read declaration "%s"' % text)
        self.ret = Type(m.group(1), numbers)
        self.name = m.group(2)
        self.params = [Param(p, numbers) for p in split_top(m.group(3))] if m.group(3).strip() not in ('', 'void') else []
        self.const = bool(m.group(4))
        self.text = text.strip()
        mark_special_params(self)

    def signature(self, with_default, name=None):
        return '%s %s(%s)%s' % (self.ret.text, name or self.name,
                                ', '.join(p.decl(with_default) for p in self.params),
                                ' const' if self.const else '')


def mark_special_params(m):
    """Gives the parameters of the kinds described at the top their kind."""
    names = [p.name for p in m.params]
    for p in m.params:
        t = p.type
        if p.count:
            if not t.ptr or t.name == 'char' or t.name == 'void':
                raise DefError('%s: only a pointer to numbers or objects holds elements ("%s")' % (m.name, p.name))
            if not p.count_param.isdigit() and p.count_param not in names:
                raise DefError('%s: "%s" names no parameter of the operation' % (m.name, p.count_param))
            if t.name in NUMBER_TYPES:
                t.kind = 'array_in' if t.const else 'array_out'
            elif t.name.startswith('IRef<'):
                t.kind = 'refs_in'
            elif t.const:
                t.kind = 'values_in'
            else:
                raise DefError('%s: an array of objects is read only ("%s")' % (m.name, p.name))
        elif t.name == 'Vector<Variant>' and t.ref and t.const:
            t.kind = 'variant_list'
            # (Vector<Variant> is no script type: the script form is written by hand.)
            p.package_form = 'lua_Object %s' % p.name
        elif t.name == 'Variant' and t.ref and not t.const:
            t.kind = 'variant_out'


def is_special(h):
    return any(p.type.kind in SPECIAL_KINDS for p in h.params)


SPECIAL_KINDS = ('array_in', 'array_out', 'refs_in', 'values_in', 'variant_list', 'variant_out')


class HookClass:
    def __init__(self, engine):
        self.engine = engine  # e.g. "GUI::Button"
        parts = engine.split('::')
        self.namespace = '::'.join(parts[:-1])
        self.bare = parts[-1]
        self.name = 'Lua__' + self.bare
        self.includes = []
        self.hooks = []
        self.pure = set()
        self.base = []
        self.ctors = []
        self.delete = False
        self.stop = {}

    def hook(self, name):
        """Every overload of the hook named so, in declaration order; "name/N"
        names the overload of N parameters alone."""
        bare, _, count = name.partition('/')
        found = [h for h in self.hooks if h.name == bare and (not count or len(h.params) == int(count))]
        if not found:
            raise DefError('%s: "%s" is not a hook of the class' % (self.engine, name))
        return found

    def is_pure(self, h):
        return h.name in self.pure or '%s/%d' % (h.name, len(h.params)) in self.pure


def set_lines(sets, name):
    if name not in sets:
        raise DefError('unknown hook set "%s"' % name)
    return sets[name]


def leave_out(items, names, name_of, owner):
    """The items without those of the names; each name must be among them."""
    for n in names:
        if not any(name_of(i) == n for i in items):
            raise DefError('%s: "%s" to leave out is no hook so far' % (owner, n))
    return [i for i in items if name_of(i) not in names]


def read_table(path):
    numbers = set()
    sets = {}
    classes = []
    lines = open(path, encoding='utf-8').read().split('\n')
    block = None
    for lineno, raw in enumerate(lines, 1):
        line = raw.split('#', 1)[0].strip()
        if not line:
            continue
        try:
            word, _, rest = line.partition(' ')
            rest = rest.strip()
            if block is None:
                if word == 'numbers':
                    numbers.update(rest.split())
                elif word == 'set':
                    block = ('set', rest, [])
                elif word == 'hook':
                    block = ('hook', HookClass(rest), None)
                else:
                    raise DefError('unknown directive "%s"' % word)
                continue
            kind, target, items = block
            if word == 'end':
                if kind == 'set':
                    sets[target] = items
                else:
                    classes.append(target)
                block = None
            elif kind == 'set' and word == 'hooks':
                for s in rest.split():
                    items.extend(set_lines(sets, s))
            elif kind == 'set' and word == 'less':
                block = (kind, target, leave_out(items, rest.split(), lambda d: Method(d, numbers).name, target))
            elif kind == 'set':
                items.append(line)
            elif word == 'include':
                target.includes.append(rest)
            elif word == 'hooks':
                for s in rest.split():
                    target.hooks.extend(Method(d, numbers) for d in set_lines(sets, s))
            elif word == 'less':
                target.hooks = leave_out(target.hooks, rest.split(), lambda h: h.name, target.engine)
            elif word == 'pure':
                target.pure.update(rest.split())
            elif word == 'base':
                target.base.extend(rest.split())
            elif word == 'new':
                target.ctors.append([Param(p, numbers) for p in split_top(rest.strip()[1:-1])])
            elif word == 'delete':
                target.delete = True
            elif word == 'stop':
                for item in rest.split():
                    name, eq, value = item.partition('=')
                    if not eq or not value:
                        raise DefError('stop "%s" names no value' % item)
                    target.stop[name] = value
            else:
                target.hooks.append(Method(line, numbers))
        except DefError as e:
            raise DefError('%s:%d: %s' % (path, lineno, e))
    if block is not None:
        raise DefError('%s: block "%s" has no end' % (path, block[1] if block[0] == 'set' else block[1].engine))
    for c in classes:
        for n in c.pure:
            c.hook(n)
        for n in c.stop:
            if not any(c.is_pure(h) for h in c.hook(n)):
                raise DefError('%s: stop value of "%s", which is no abstract operation' % (c.engine, n))
        for n in c.base:
            if any(c.is_pure(h) for h in c.hook(n)):
                raise DefError('%s: base call "%s" of an abstract operation' % (c.engine, n))
        # Overloads share a name; a signature may appear once.
        names = [(h.name, tuple(p.type.text for p in h.params), h.const) for h in c.hooks]
        if len(names) != len(set(names)):
            raise DefError('%s: a hook is declared twice' % c.engine)
    return classes


# C++ ---------------------------------------------------------------------------

def push_code(p):
    t, n = p.type, p.name
    if t.kind == 'cstring':
        return 'lua_pushstring(L, %s ? %s : "");' % (n, n)
    if t.kind == 'number':
        return 'lua_pushnumber(L, (lua_Number)%s);' % n
    if t.kind == 'bool':
        return 'lua_pushboolean(L, %s);' % n
    if t.kind == 'string':
        return 'tolua_pushString(L, %s);' % n
    if t.kind == 'variant':
        return 'tolua_pushVariant(L, %s);' % n
    if t.kind == 'iref':
        return 'tolua_pushIRef(L, %s);' % n
    if t.kind == 'userdata':
        return 'lua_pushlightuserdata(L, (void *)%s);' % n
    # Objects are lent to the override for the call only (see object_life.h).
    if t.kind == 'pointer':
        return 'tolua_kestrin_push_lent(L, (void *)%s, "%s");' % (n, t.usertype())
    if t.kind == 'reference':
        return 'tolua_kestrin_push_lent(L, (void *)&%s, "%s");' % (n, t.usertype())
    if t.kind == 'value':
        return 'tolua_kestrin_push_lent(L, (void *)&%s, "const %s");' % (n, t.name)
    raise DefError('cannot pass "%s" to a script' % t.text)


def lends(params):
    """True when the override is lent objects (they end with the hook)."""
    return any(p.type.kind in ('pointer', 'reference', 'value', 'values_in') for p in params)


def result_code(t, i=-1):
    if t.kind == 'number' or (t.kind == 'out' and t.basic == 'number'):
        return 'tolua_hook_number<%s>(L, %d)' % (t.name, i)
    if t.kind == 'bool' or (t.kind == 'out' and t.basic == 'bool'):
        return 'lua_toboolean(L, %d) != 0' % i
    if t.kind == 'cstring':
        return 'tolua_hook_cstring(L, %d)' % i
    if t.kind == 'string':
        return 'tolua_toString(L, %d, "")' % i
    if t.kind == 'variant':
        return 'tolua_toVariant(L, %d)' % i
    if t.kind == 'iref':
        return '(%s)tolua_toIRef(L, %d, 0)' % (t.name, i)
    if t.kind == 'value' and not t.const:
        return 'tolua_hook_value<%s>(L, %d, "%s")' % (t.name, i, t.name)
    if t.kind == 'reference' and t.const:
        # Copied into the hook object's own slot (see kept_name), which the
        # returned reference names until the next call of the same hook; the
        # const form takes what a base call answers as well.
        return 'tolua_hook_value<%s>(L, %d, "const %s")' % (t.name, i, t.name)
    if t.kind == 'pointer':
        return '(%s *)tolua_hook_pointer(L, %d, "%s")' % (t.usertype(), i, t.name)
    if t.kind == 'userdata':
        return 'lua_touserdata(L, %d)' % i
    raise DefError('cannot take "%s" back from a script' % t.text)


def neutral(t):
    if t.kind == 'void':
        return ''
    if t.kind == 'number':
        return '(%s)0' % t.name
    if t.kind == 'bool':
        return 'false'
    if t.kind in ('pointer', 'userdata'):
        return 'nullptr'
    if t.kind == 'cstring':
        return '""'
    if t.kind in ('string', 'variant', 'iref', 'value'):
        return '%s()' % t.name
    raise DefError('no neutral value of "%s"' % t.text)


def local_type(t):
    if t.kind == 'pointer':
        return t.usertype() + ' *'
    if t.kind == 'cstring':
        return 'const char *'
    if t.kind == 'userdata':
        return 'void *'
    return t.name


def hook_head(c, h):
    """Starts a hook: the definition, the mark that the object is in use, and
    the override's lookup."""
    ret = h.ret
    return ['%s %s::%s {' % (ret.text, c.name, h.signature(False, h.name)[len(ret.text) + 1:]),
            '\tHookScope in_use(this);',
            '\tint top;',
            '\tif (push_method("%s", &top)) {' % h.name]


def kept_name(h):
    """The member that holds what an override of a hook answering a const
    reference returned (the engine reads it through that reference)."""
    return '_kept_%s_%d' % (h.name, len(h.params))


def kept_result(h):
    return h.ret.kind == 'reference' and h.ret.const


def hook_tail(out, c, h, nret):
    """Ends a hook after its results are read: the override's result, else
    the neutral value and the abstract-method report, else the engine's own."""
    ret = h.ret
    args = ', '.join(p.name for p in h.params)
    out.append('\t\t\tend_method(top);')
    out.append('\t\t\treturn%s;' % ((' ' + kept_name(h) if kept_result(h) else ' r') if nret else ''))
    out.append('\t\t}')
    if c.is_pure(h) and kept_result(h):
        raise DefError('%s: an abstract operation answering a reference ("%s")' % (c.engine, h.name))
    if c.is_pure(h):
        # A missing or failing override answers the stop value where one is
        # declared, so that an engine loop over the object ends.
        answer = c.stop.get(h.name) or (neutral(ret) if nret else '')
        out.append('\t\treturn %s;' % answer if nret else '\t\treturn;')
        out.append('\t}')
        out.append('\tpure_method("%s", "%s");' % (c.engine, h.name))
        if nret:
            out.append('\treturn %s;' % answer)
    else:
        out.append('\t}')
        out.append('\t%s%s::%s(%s);' % ('return ' if nret else '', c.bare, h.name, args))
    out.append('}')
    return '\n'.join(out)


def hook_body(c, h):
    ret = h.ret
    ins = [p for p in h.params if p.type.kind != 'out']
    outs = [p for p in h.params if p.type.kind == 'out']
    nret = 0 if ret.kind == 'void' else 1
    nres = nret + len(outs)
    out = hook_head(c, h)
    if ins or nres:
        out.append('\t\tlua_State *L = tolua_hook_state();')
    if lends(ins):
        out.append('\t\tToluaKestrinLoans loans(L);')
    if ins:
        # (run protected where no Lua error may leave: ToluaBase::push_arguments)
        out.append('\t\tauto push = [&]() {')
        for p in ins:
            out.append('\t\t\t' + push_code(p))
        out.append('\t\t};')
        out.append('\t\tif (push_arguments(top, push) && call_method(top, %d, %d)) {' % (len(ins), nres))
    else:
        out.append('\t\tif (call_method(top, %d, %d)) {' % (len(ins), nres))
    if nret and kept_result(h):
        out.append('\t\t\t%s = %s;' % (kept_name(h), result_code(ret, -nres)))
    elif nret:
        out.append('\t\t\t%s r = %s;' % (local_type(ret), result_code(ret, -nres)))
    # Out-parameters come back after the result, in parameter order.
    for i, p in enumerate(outs):
        value = result_code(p.type, -nres + nret + i)
        if p.type.ptr:
            out.append('\t\t\tif (%s) {' % p.name)
            out.append('\t\t\t\t*%s = %s;' % (p.name, value))
            out.append('\t\t\t}')
        else:
            out.append('\t\t\t%s = %s;' % (p.name, value))
    return hook_tail(out, c, h, nret)


def special_hook_body(c, h):
    """A hook with array, value-list or Variant out-parameters (see the top)."""
    ret = h.ret
    outs = [p for p in h.params if p.type.kind in ('array_out', 'variant_out')]
    if len([p for p in outs if p.type.kind == 'array_out']) > 1:
        raise DefError('%s: one array to fill per operation' % h.name)
    nret = 0 if ret.kind == 'void' else 1
    nres = nret + len(outs)
    count_of = dict((p.name, p.count) for p in h.params)
    out = hook_head(c, h)
    out.append('\t\tlua_State *L = tolua_hook_state();')
    if lends(h.params):
        out.append('\t\tToluaKestrinLoans loans(L);')
    has_room = any(p.type.kind == 'array_out' for p in h.params)
    # (run protected where no Lua error may leave: ToluaBase::push_arguments)
    out.append('\t\tauto push = [&]() {')
    if has_room:
        # The room table, pushed first, then kept below the override for
        # after the call.
        out.append('\t\t\tint room = lua_gettop(L) + 1;')
        out.append('\t\t\tlua_newtable(L);')
    for p in h.params:
        k = p.type.kind
        if k == 'array_in':
            out.append('\t\t\ttolua_hook_push_array(L, %s, %s);' % (p.name, p.count))
        elif k == 'refs_in':
            out.append('\t\t\ttolua_hook_push_refs(L, %s, %s);' % (p.name, p.count))
        elif k == 'values_in':
            out.append('\t\t\ttolua_hook_push_lent_values(L, %s, %s, "const %s");' % (p.name, p.count, p.type.name))
        elif k == 'array_out':
            out.append('\t\t\tlua_pushvalue(L, room);')
        elif k == 'variant_list':
            out.append('\t\t\ttolua_hook_push_variants(L, %s);' % p.name)
        elif k == 'variant_out':
            out.append('\t\t\ttolua_pushVariant(L, %s);' % p.name)
        else:
            out.append('\t\t\t' + push_code(p))
    out.append('\t\t};')
    out.append('\t\tbool pushed = push_arguments(top, push);')
    if has_room:
        # (the call's handler, the override and the instance at top + 1 to
        # top + 3, the room above them)
        out.append('\t\tif (pushed) {')
        out.append('\t\t\tlua_pushvalue(L, top + 4);')
        out.append('\t\t\tlua_remove(L, top + 4);')
        out.append('\t\t\tlua_insert(L, top + 1);')
        out.append('\t\t}')
    out.append('\t\tif (pushed && call_method(top, %d, %d)) {' % (len(h.params), nres))
    # The results from the last one back, each taken off once read.
    for p in reversed(outs):
        if p.type.kind == 'array_out':
            out.append('\t\t\ttolua_hook_take_array(L, -1, top + 1, %s, %s);' % (p.name, count_of[p.name]))
        else:
            out.append('\t\t\t%s = tolua_toVariant(L, -1);' % p.name)
        out.append('\t\t\tlua_pop(L, 1);')
    if nret:
        out.append('\t\t\t%s r = %s;' % (local_type(ret), result_code(ret)))
    return hook_tail(out, c, h, nret)


def class_decl(c):
    out = []
    out.append('class %s : public %s, public ToluaBase {' % (c.name, c.bare))
    out.append('public:')
    out.append('\t// Made through LuaSignalHandler::create; destroyed with the object.')
    out.append('\tLuaSignalHandler *_signal_handler = nullptr;')
    for h in c.hooks:
        if kept_result(h):
            out.append('\t%s %s;' % (h.ret.name, kept_name(h)))
    out.append('')
    for args in c.ctors:
        out.append('\t%s(%s);' % (c.name, ', '.join(p.decl(False) for p in args)))
    out.append('\t~%s();' % c.name)
    out.append('\tvoid tolua__set_instance(lua_State *L, int p_index) {')
    out.append('\t\tToluaBase::tolua__set_instance(L, p_index, tolua_hook_iobj(this));')
    out.append('\t}')
    out.append('')
    for h in c.hooks:
        out.append('\t%s override;' % h.signature(False))
    if c.base:
        out.append('')
        out.append('\t// The engine class\'s own operations, for overrides that extend them.')
    for n in c.base:
        for h in c.hook(n):
            call = '%s::%s(%s)' % (c.bare, h.name, ', '.join(p.name for p in h.params))
            # With the defaults, so that the package's shorter calls compile.
            params = ', '.join('%s %s%s' % (p.type.text, p.name, '' if p.default is None else '=' + p.default)
                               for p in h.params)
            sig = '%s %s__%s(%s)%s' % (h.ret.text, c.bare, h.name, params, ' const' if h.const else '')
            out.append('\t%s { %s%s; }' % (sig, 'return ' if h.ret.kind != 'void' else '', call))
    out.append('};')
    return '\n'.join(out)


def class_impl(c):
    out = []
    for args in c.ctors:
        out.append('%s::%s(%s) :\n\t\t%s(%s) {' % (c.name, c.name, ', '.join(p.decl(False) for p in args),
                                                   c.bare, ', '.join(p.name for p in args)))
        out.append('\t_signal_handler = LuaSignalHandler::create_handler();')
        out.append('}')
        out.append('')
    out.append('%s::~%s() {' % (c.name, c.name))
    out.append('\ttolua_release_instance();')
    out.append('\tif (_signal_handler) {')
    out.append('\t\tmemdelete(_signal_handler);')
    out.append('\t}')
    out.append('}')
    out.append('')
    for h in c.hooks:
        out.append(special_hook_body(c, h) if is_special(h) else hook_body(c, h))
        out.append('')
    return '\n'.join(out)


def in_namespace(c, text):
    if not c.namespace:
        return text
    return 'namespace %s {\n\n%s\n\n} // namespace %s' % (c.namespace, text, c.namespace)


# Package ------------------------------------------------------------------------

def pkg_type(text):
    return text


def package_text(c):
    out = []
    out.append('class %s : public %s {' % (c.name, c.bare))
    out.append('\tvoid tolua__set_instance(lua_State* L, lua_Object lo);')
    out.append('\ttolua_readonly LuaSignalHandler* _signal_handler;')
    for n in c.base:
        for h in c.hook(n):
            out.append('\t%s %s__%s(%s);' % (h.ret.text, c.bare, h.name, ', '.join(p.decl(True) for p in h.params)))
    for args in c.ctors:
        out.append('\t%s(%s);' % (c.name, ', '.join(p.decl(True) for p in args)))
    if c.delete:
        out.append('\t~%s();' % c.name)
    out.append('};')
    return '\n'.join(out)


def lua_long_string(text):
    level = '=' * 3
    return '[%s[\n%s\n]%s]' % (level, text, level)


# Output -------------------------------------------------------------------------

def write_if_changed(path, text):
    if os.path.exists(path) and open(path, encoding='utf-8').read() == text:
        return
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


# The enumerators of the package's enums, which number results are clamped
# to; written beside these files by the binding generator's extension.
ENUMS_INCLUDE = '#include "kestrin_enums.h"\n'


def generate(table, outdir, parts):
    classes = read_table(table)
    banner = '// Generated from the hook declaration table; do not edit.\n'
    includes = []
    for c in classes:
        for i in c.includes:
            if i not in includes:
                includes.append(i)
    header = [banner, '#ifndef KESTRIN_HOOK_CLASSES_H', '#define KESTRIN_HOOK_CLASSES_H', '',
              '#include "lua/bindings/binding_support.h"', '#include "lua/lua_signal_handler.h"',
              '#include "lua/tolua_base.h"']
    header += ['#include "%s"' % i for i in includes]
    header.append('')
    for c in classes:
        header.append(in_namespace(c, class_decl(c)))
        header.append('')
    header.append('#endif')
    write_if_changed(os.path.join(outdir, 'hook_classes.h'), '\n'.join(header) + '\n')

    files = [[] for _ in range(parts)]
    sizes = [0] * parts
    for c in classes:
        text = in_namespace(c, class_impl(c))
        i = sizes.index(min(sizes))
        files[i].append(text)
        sizes[i] += len(text)
    for i in range(parts):
        body = '\n'.join(files[i])
        write_if_changed(os.path.join(outdir, 'hook_classes_%d.cpp' % i),
                         banner + '#include "hook_classes.h"\n' + ENUMS_INCLUDE + '\n' + body + '\n')

    pkg = ['-- Generated from the hook declaration table; do not edit.', 'return {']
    for c in classes:
        pkg.append('\t["%s"] = %s,' % (c.engine, lua_long_string(package_text(c))))
    pkg.append('}')
    write_if_changed(os.path.join(outdir, 'hook_pkg.lua'), '\n'.join(pkg) + '\n')
    return classes


def main(argv):
    if len(argv) != 4:
        sys.stderr.write('usage: gen_hooks.py TABLE OUTDIR PARTS\n')
        return 2
    try:
        generate(argv[1], argv[2], int(argv[3]))
    except DefError as e:
        sys.stderr.write('gen_hooks: %s\n' % e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
