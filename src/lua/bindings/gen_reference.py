#!/usr/bin/env python3
# Build step: writes the script API reference (Markdown) from the package as tolua++ reads it, the hook table, and the constants' values and classes' properties as the real program registers them.
"""Usage: gen_reference.py records TOLUA PACKAGE HOOK_PACKAGE RECORDS
       gen_reference.py write RECORDS HOOK_TABLE PROGRAM OUTPUT

"records" has tolua++ itself parse the package (gen_reference_ext.lua over
the binding generator's extension), so the reference lists what the wrappers
are made from; it is the slow step and depends on the package alone. "write"
adds the values of constants, which are known only once compiled (the program
runs script_api_values.lua as its main script and prints them, with the
functions registered beyond the package and the named properties that a
fresh object of each property-bearing class lists), and the methods a script
may override from the hook table, read by gen_hooks.
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
import gen_hooks  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


class Table:
    def __init__(self, path, kind, ctype, base):
        self.path = path
        self.kind = kind
        self.ctype = ctype
        self.base = base
        self.constructors = []
        self.functions = []
        self.operators = []
        self.variables = []
        self.signals = []
        self.arrays = []
        self.constants = []  # (name, enumeration)
        self.unpackaged = []  # registered functions the package does not declare
        self.properties = []  # (name, type, hint kind, hint, value) as a fresh object lists them
        self.measured = False  # the program listed this class's properties
        self.inherited_from = None  # the nearest base whose properties these leave out
        self.hook = None


def read_records(path):
    """Tables by path in the order the package first declares them."""
    tables = {'': Table('', 'globals', '', '')}
    order = ['']
    seen = set()

    def table(p):
        if p not in tables:
            tables[p] = Table(p, 'class', p, '')
            order.append(p)
        return tables[p]

    for line in open(path, encoding='utf-8'):
        if line == 'end\n':
            break
        fields = line.rstrip('\n').split('\t')
        fields += [''] * (7 - len(fields))
        kind, where = fields[0], fields[1]
        # Reopened classes (template instances declared twice) list a member once.
        if tuple(fields) in seen:
            continue
        seen.add(tuple(fields))
        if kind == 'table':
            t = table(where)
            t.kind, t.ctype = fields[2], fields[3]
            t.base = t.base or fields[4]
        elif kind == 'function':
            name, static, result, args, back = fields[2:7]
            entry = (name, static == 'static', result, [a for a in args.split(';') if a],
                     [b for b in back.split(';') if b])
            target = table(where).constructors if name == 'new' else table(where).functions
            target.append(entry)
        elif kind == 'operator':
            table(where).operators.append((fields[2], fields[3], [a for a in fields[4].split(';') if a]))
        elif kind == 'variable':
            name, vtype, ro = fields[2:5]
            target = table(where).signals if vtype.startswith('Signal<') else table(where).variables
            target.append((name, vtype, ro == 'ro'))
        elif kind == 'array':
            table(where).arrays.append((fields[2], fields[3], fields[4]))
        elif kind == 'constant':
            table(where).constants.append((fields[2], fields[3]))
    return tables, order


# Lua's own base library, which every state has: not part of the engine's API.
LUA_BASE = set('assert collectgarbage dofile error gcinfo getfenv getmetatable ipairs load loadfile loadstring module '
               'newproxy next pairs pcall print rawequal rawget rawset select setfenv setmetatable tonumber type '
               'unpack xpcall'.split())


def read_registered(text):
    """The numbers by (table, name), the functions by table, and the
    properties by table in the order the object lists them."""
    values = {}
    functions = {}
    properties = {}
    for line in text.split('\n'):
        fields = line.split('\t')
        if len(fields) == 4 and fields[0] == 'value':
            values[(fields[1], fields[2])] = fields[3]
        elif len(fields) == 3 and fields[0] == 'function':
            functions.setdefault(fields[1], []).append(fields[2])
        elif len(fields) == 7 and fields[0] == 'property':
            properties.setdefault(fields[1], []).append(tuple(fields[2:7]))
    return values, functions, properties


def add_unpackaged(tables, values, functions):
    """What the registration adds beyond the package (functions written by
    hand, the embedded chunks' globals, a constant or two), without types."""
    for path, t in tables.items():
        declared = set(f[0] for f in t.functions + t.constructors) | set(c[0] for c in t.constants)
        for name in sorted(functions.get(path, [])):
            plain = not name.startswith('__') and not name.startswith('.') and name not in ('new_local',)
            if plain and name not in declared and not (path == '' and name in LUA_BASE):
                t.unpackaged.append(name)
    for (path, name), _ in sorted(values.items()):
        t = tables.get(path)
        if t and t.kind in ('class', 'globals') and name not in set(c[0] for c in t.constants):
            # Only names written in capitals are constants; a table's other numbers are its state.
            if name.upper() == name and not name.startswith('_'):
                t.constants.append((name, ''))


def base_path(t, tables):
    """The table of a class's base, or None when the reference has none."""
    if not t.base:
        return None
    # A base named inside the class's namespace ("BaseButton" in GUI) is found there.
    scope = t.path.rsplit('.', 1)[0] + '.' if '.' in t.path else ''
    candidates = (t.base.replace('::', '.'), scope + t.base)
    return next((p for p in candidates if p in tables), None)


def add_properties(tables, properties):
    """Each class's properties, less those that its nearest base with
    properties lists the same: by name, with the same type, hint and value
    (that base's section shows them). A property whose fresh value differs
    from the base's (a rigid body's process flags) is listed again."""
    for path, rows in properties.items():
        if path in tables:
            tables[path].properties = list(rows)
    for t in tables.values():
        # A hook class lists what its engine class does.
        t.measured = t.path in properties or (t.path.split('.')[-1].startswith('Lua__') and
                                              base_path(t, tables) in properties)
        t.inherited_from = None
        seen = set()
        base = base_path(t, tables)
        while base and base not in seen:
            seen.add(base)
            if properties.get(base):
                t.inherited_from = base
                break
            base = base_path(tables[base], tables)
        if t.inherited_from:
            same = set(properties[t.inherited_from])
            t.properties = [r for r in t.properties if r not in same]


def parse_package(tolua, package, hook_package, records):
    cmd = [tolua, '-p', '-n', 'kestrin', '-L', os.path.join(HERE, 'gen_reference_ext.lua'),
           '-E', 'ext=' + os.path.join(HERE, 'kestrin_ext.lua'), '-E', 'hooks=' + os.path.abspath(hook_package),
           '-E', 'records=' + os.path.abspath(records), os.path.basename(package)]
    run = subprocess.run(cmd, cwd=os.path.dirname(os.path.abspath(package)), capture_output=True, text=True,
                         timeout=900)
    # tolua++ ends with status 0 after most of its errors: the records must be there, whole.
    whole = os.path.isfile(records) and open(records, encoding='utf-8').read().endswith('\nend\n')
    if run.returncode != 0 or not whole:
        sys.stderr.write(run.stdout + run.stderr)
        raise RuntimeError('tolua++ could not read %s' % package)


def registered_values(program):
    env = dict(os.environ, SDL_VIDEODRIVER='dummy', SDL_AUDIODRIVER='dummy')
    with tempfile.TemporaryDirectory() as cwd:
        run = subprocess.run([program, os.path.join(HERE, 'script_api_values.lua')], cwd=cwd, env=env,
                             capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        sys.stderr.write(run.stdout + run.stderr)
        raise RuntimeError('%s could not list the registered values' % program)
    return read_registered(run.stdout)


def hook_path(h):
    return '.'.join(h.namespace.split('::') + [h.name]) if h.namespace else h.name


# Markdown --------------------------------------------------------------------

def code(text):
    return '`%s`' % text.replace('`', "'")


def anchor(path):
    return 'table-' + (path.replace('.', '-').lower() or 'globals')


def signature(name, args):
    return '%s(%s)' % (name, ', '.join(args))


def results(result, back):
    """The declared result and the arguments the call gives back after it."""
    out = [result] if result and result != 'void' else []
    out += back
    return ' → ' + code(', '.join(out)) if out else ''


def write_table(w, t, tables, values):
    title = t.path or 'Global functions, variables and constants'
    w('<a id="%s"></a>' % anchor(t.path))
    w('### %s' % (code(title) if t.path else title))
    w('')
    facts = []
    if t.path:
        facts.append(t.kind)
        if t.ctype and t.ctype != t.path.split('.')[-1]:
            facts.append('engine type ' + code(t.ctype))
    if t.base:
        link = base_path(t, tables)
        facts.append('base ' + ('[%s](#%s)' % (code(t.base), anchor(link)) if link else code(t.base)))
    if facts:
        w('*' + ', '.join(facts) + '*')
        w('')
    if t.constructors:
        w('Constructors (each as `%s:new(...)`, `%s:new_local(...)` and `%s(...)`):' % ((t.path,) * 3))
        w('')
        for name, _, _, args, _ in t.constructors:
            w('- ' + code(signature(t.path, args)))
        w('')
    if t.functions:
        w('Functions:')
        w('')
        for name, static, result, args, back in t.functions:
            prefix = 'static ' if static else ''
            w('- %s%s%s' % (prefix, code(signature(name, args)), results(result, back)))
        w('')
    if t.unpackaged:
        w('Also registered, without declared types (written by hand, or defined by the start-up chunks):')
        w('')
        for name in t.unpackaged:
            w('- ' + code(name + '(...)'))
        w('')
    if t.operators:
        w('Operators: ' + ', '.join(code(k) for k, _, _ in t.operators))
        w('')
    for label, rows in (('Variables', t.variables), ('Signals', t.signals)):
        if rows:
            w(label + ':')
            w('')
            for name, vtype, ro in rows:
                w('- %s: %s%s' % (code(name), code(vtype), ' (read-only)' if ro and label == 'Variables' else ''))
            w('')
    if t.arrays:
        w('Arrays:')
        w('')
        for name, atype, dim in t.arrays:
            w('- %s: %s' % (code('%s[%s]' % (name, dim)), code(atype)))
        w('')
    if t.measured:
        write_properties(w, t)
    write_unlisted_settings(w, t)
    if t.constants:
        w('Constants:')
        w('')
        w('| name | value |')
        w('|---|---|')
        for name, _ in t.constants:
            w('| %s | %s |' % (code(name), values.get((t.path, name), '?')))
        w('')
    if t.hook:
        h = t.hook
        w('A script subclass may override (the engine calls these on it):')
        w('')
        for m in h.hooks:
            mark = ' *(abstract in the engine class)*' if h.is_pure(m) else ''
            w('- %s%s' % (code(m.signature(True)), mark))
        w('')
        if h.base:
            w('Base calls: ' + ', '.join(code('%s__%s' % (h.bare, b)) for b in h.base))
            w('')


def cell(text):
    return text.replace('|', '\\|')


# Settings the engine reads that a fresh object does not list, because they
# have no default value: an author would not find them in the table.
UNLISTED_SETTINGS = {
    'GlobalVars': [
        ('local_db_path', 'STRING',
         'The file object database\'s folder, under "res://", used when `iapi_db_type` is "local" '
         '(read once, by the start-up\'s `load_db`). The folder must exist: the database does not make it, '
         'and without it every save answers 12 (`ERR_FILE_CANT_OPEN`).'),
    ],
}


def write_unlisted_settings(w, t):
    settings = UNLISTED_SETTINGS.get(t.path)
    if not settings:
        return
    w('Also read, with no value until one is set:')
    w('')
    w('| name | type | what it is |')
    w('|---|---|---|')
    for name, vtype, what in settings:
        w('| %s | %s | %s |' % (cell(code(name)), code(vtype), cell(what)))
    w('')


def write_properties(w, t):
    base = t.inherited_from
    link = '[%s](#%s)' % (code(base), anchor(base)) if base else ''
    also = '; the others are those of %s, with the values listed there' % link if base else ''
    if not t.properties:
        w('Properties: those of %s, with the values listed there.' % link)
        w('')
        return
    w('Properties (by name, through `set` and `get`), as a fresh object lists them, with the value it answers%s:' % also)
    w('')
    w('| name | type | hint | fresh value |')
    w('|---|---|---|---|')
    for name, vtype, kind, hint, value in t.properties:
        shown_hint = '' if kind == 'HINT_NONE' else code(kind) + (' ' + code(hint) if hint else '')
        w('| %s | %s | %s | %s |' % (cell(code(name)), code(vtype), cell(shown_hint), cell(value)))
    w('')


def write_code_table(w, title, rows):
    w('## ' + title)
    w('')
    w('| name | number |')
    w('|---|---|')
    for name, value in rows:
        w('| %s | %s |' % (code(name), value))
    w('')


def reference(tables, order, values):
    lines = []
    w = lines.append
    w('# Kestrin script API reference')
    w('')
    w('Generated at build time from the binding package and the hook table; the values are those the '
      'program registers. Classes are reached from scripts by the path in their heading (`GUI.Button`). '
      'Argument types are the engine\'s. Every argument without a default value must be passed, a reference '
      '(`&`) too. An argument that is a non-const reference or pointer to a number, a boolean, a string, a '
      '`Variant` or a handle (`IRef<...>`) is passed as a value, and the value the call leaves in it comes back '
      'after the result: the arrow after an entry lists all that the call gives back. A reference to an object '
      'of a class takes the script\'s own object, which the call may change in place; it does not come back.')
    w('')
    w('An object of the property interface (`IAPI` and the classes made from it) also has named properties, '
      'read with `get(name)` and written with `set(name, value)`: each such class lists those a fresh object '
      'has, with their `Variant` type, the hint the object gives (`HINT_RANGE` "min,max,step", `HINT_ENUM` '
      'and `HINT_FLAGS` their names in order, `HINT_IOBJ_TYPE` the class of object it takes) and the value it '
      'answers. A class lists the properties of its base again where its own fresh object answers another '
      'value (or gives another type or hint). A list that follows the object\'s settings shows a fresh '
      'object\'s: a particle system lists `systems/N/...` for each of its `descriptors_number` descriptors, '
      'numbered from 0. A name the object does not have reads as nil.')
    w('')
    glob = tables['']
    errors = [(n, values.get(('', n), '?')) for n, e in glob.constants if e == 'Error']
    keys = [(n, values.get(('', n), '?')) for n, e in glob.constants if n.startswith('KEY_')]
    w('## Contents')
    w('')
    w('- [Error codes](#error-codes)')
    w('- [Key codes](#key-codes)')
    w('- [%s](#%s)' % ('Global functions, variables and constants', anchor('')))
    for p in order[1:]:
        w('- [%s](#%s)' % (code(p), anchor(p)))
    w('')
    write_code_table(w, 'Error codes', errors)
    write_code_table(w, 'Key codes', keys)
    w('## Tables and classes')
    w('')
    for p in order:
        write_table(w, tables[p], tables, values)
    return '\n'.join(lines) + '\n'


def write_whole(path, text):
    """Writes the file whole or not at all."""
    partial = path + '.partial'
    with open(partial, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(partial, path)


def make_records(tolua, package, hook_package, records):
    partial = records + '.partial'
    try:
        parse_package(tolua, package, hook_package, partial)
        os.replace(partial, records)
    finally:
        if os.path.exists(partial):
            os.remove(partial)


def write_reference(records, hook_table, program, output):
    tables, order = read_records(records)
    for h in gen_hooks.read_table(hook_table):
        path = hook_path(h)
        if path in tables:
            tables[path].hook = h
    values, functions, properties = registered_values(program)
    add_unpackaged(tables, values, functions)
    add_properties(tables, properties)
    write_whole(output, reference(tables, order, values))


def main(argv):
    steps = {'records': make_records, 'write': write_reference}
    if len(argv) != 6 or argv[1] not in steps:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(os.path.dirname(os.path.abspath(argv[-1])), exist_ok=True)
    try:
        steps[argv[1]](*argv[2:])
    except (RuntimeError, OSError, subprocess.TimeoutExpired, gen_hooks.DefError) as e:
        sys.stderr.write('gen_reference: %s\n' % e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
