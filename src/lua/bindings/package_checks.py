#!/usr/bin/env python3
# Checks of the binding package that tolua++ itself does not make: base classes declared before the classes that derive from them, and hand wrappers that still replace a generated one.
"""Used by gen_bindings.py; each check answers a list of problems (empty when
all is well), each a sentence naming the file and what to change."""

import os
import re

PFILE = re.compile(r'^\s*\$pfile\s+"([^"]+)"', re.M)
INCLUDE = re.compile(r'^\s*\$#include\s+"([^"]+)"', re.M)
USERTYPE = re.compile(r'\$\(usertype\s+"([^"]+)"\)')
DISABLE = re.compile(r'^\s*#define\s+TOLUA_DISABLE_(\w+)', re.M)
# What opens or closes a scope of the package: a namespace, a class or struct
# (with its base list), or a plain brace.
SCOPE = re.compile(r'namespace\s+(\w+)\s*\{|\b(?:class|struct)\s+(\w+)\s*(?::\s*public\s+([^{;]+?))?\s*\{|([{}])')


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)


def package_files(package):
    """The package and the files it includes with $pfile, in the order tolua++
    reads them (an included file's contents stand at its $pfile line)."""
    folder = os.path.dirname(os.path.abspath(package))
    order = []

    def walk(path):
        text = open(path, encoding='utf-8').read()
        for name in PFILE.findall(text):
            walk(os.path.join(folder, name))
        order.append(path)

    walk(package)
    return order


def declared_classes(text):
    """The classes a package file declares, qualified ("GUI::Frame"), each with
    its bases as written, in order."""
    out = []
    scopes = []  # names, None for a plain brace
    for m in SCOPE.finditer(strip_comments(text)):
        namespace, name, bases, brace = m.groups()
        if namespace or name:
            qualified = '::'.join([s for s in scopes if s] + [namespace or name])
            if name:
                out.append((qualified, [b.strip() for b in (bases or '').split(',') if b.strip()], scopes[:]))
            scopes.append(namespace or name)
        elif brace == '{':
            scopes.append(None)
        elif scopes:
            scopes.pop()
    return out


def resolve(base, scopes, known):
    """The declared class a base names from inside the scopes: the innermost
    scope's first, as C++ looks it up; None when it names no declared class."""
    names = [s for s in scopes if s]
    for i in range(len(names), -1, -1):
        candidate = '::'.join(names[:i] + [base])
        if candidate in known:
            return candidate
    return None


def check_base_order(package):
    """Every class's base is declared in the same package file or an earlier
    one, or is a type registered alone with $(usertype ...)."""
    files = package_files(package)
    texts = [open(f, encoding='utf-8').read() for f in files]
    usertypes = set()
    declared = {}  # qualified name -> index of its file
    classes = []
    for i, text in enumerate(texts):
        usertypes.update(USERTYPE.findall(text))
        for qualified, bases, scopes in declared_classes(text):
            declared.setdefault(qualified, i)
            classes.append((i, qualified, bases, scopes))
    problems = []
    for i, name, bases, scopes in classes:
        for base in bases:
            found = resolve(base, scopes, declared)
            if found is None:
                if base not in usertypes:
                    problems.append('%s: the base %s of %s is neither declared in the package nor registered '
                                    'with $(usertype "%s")' % (os.path.basename(files[i]), base, name, base))
            elif declared[found] > i:
                problems.append('%s: %s derives from %s, which %s declares later: include %s before it in %s'
                                % (os.path.basename(files[i]), name, found, os.path.basename(files[declared[found]]),
                                   os.path.basename(files[declared[found]]), os.path.basename(package)))
    return problems


def check_hand_wrappers(package, generated_texts):
    """Every generated wrapper that a hand-written header disables is still one
    tolua++ writes: a renamed class or function, or an overload number that
    moved, would leave the generated wrapper in force and the hand one unused.
    The headers are the package's includes from lua/bindings/, which lie beside
    the package files."""
    wrapper_folder = os.path.dirname(os.path.abspath(package))
    generated = set()
    for text in generated_texts:
        generated.update(re.findall(r'#ifndef\s+TOLUA_DISABLE_(\w+)', text))
    problems = []
    seen = set()
    for f in package_files(package):
        for include in INCLUDE.findall(open(f, encoding='utf-8').read()):
            path = os.path.join(wrapper_folder, os.path.basename(include))
            if not include.startswith('lua/bindings/') or path in seen or not os.path.isfile(path):
                continue
            seen.add(path)
            for name in DISABLE.findall(open(path, encoding='utf-8').read()):
                if name not in generated:
                    problems.append('%s: TOLUA_DISABLE_%s names no wrapper that tolua++ writes (a renamed class or '
                                    'function, or a moved overload number): rename the hand wrapper to the '
                                    'generated name' % (os.path.basename(path), name))
    return problems
