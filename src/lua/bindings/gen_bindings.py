#!/usr/bin/env python3
# Build step of the script API: makes the hook classes from the declaration table, then runs tolua++ on the package with our extension.
import os
import subprocess
import sys

import gen_hooks
import package_checks

# Named alike in kestrin_ext.lua.
COMPLETE_STAMP = 'kestrin_bindings.complete'


def main(argv):
    if len(argv) != 6:
        sys.stderr.write('usage: gen_bindings.py TOLUA PACKAGE HOOK_TABLE OUTDIR PARTS\n')
        return 2
    tolua, package, table, outdir, parts = argv[1:]
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(outdir, exist_ok=True)
    try:
        gen_hooks.generate(table, outdir, int(parts))
    except gen_hooks.DefError as e:
        sys.stderr.write('gen_hooks: %s\n' % e)
        return 1

    if report_problems(package_checks.check_base_order(package)):
        return 1

    outputs = [os.path.join(outdir, 'kestrin_bindings.h'), os.path.join(outdir, 'kestrin_bindings_open.cpp'),
               os.path.join(outdir, 'kestrin_enums.h')]
    outputs += [os.path.join(outdir, 'kestrin_bindings_%d.cpp' % i) for i in range(int(parts))]
    # The extension writes this after every other file (see post_output_hook).
    stamp = os.path.join(outdir, COMPLETE_STAMP)
    for o in outputs + [stamp]:
        if os.path.exists(o):
            os.remove(o)
    # Package includes ($pfile) are relative to the package's folder.
    cmd = [tolua, '-n', 'kestrin', '-L', os.path.join(here, 'kestrin_ext.lua'),
           '-E', 'hooks=' + os.path.abspath(os.path.join(outdir, 'hook_pkg.lua')),
           '-E', 'outdir=' + os.path.abspath(outdir), '-E', 'parts=' + parts, os.path.basename(package)]
    try:
        run = subprocess.run(cmd, cwd=os.path.dirname(os.path.abspath(package)), capture_output=True, text=True)
    except OSError as e:
        sys.stderr.write('gen_bindings: cannot run %s: %s\n' % (tolua, e))
        return 1
    sys.stdout.write(run.stdout)
    sys.stderr.write(run.stderr)
    # tolua++ ends with status 0 after most of its errors: a run counts only
    # when it also wrote every file, the stamp last.
    incomplete = [o for o in outputs + [stamp] if not os.path.isfile(o) or os.path.getsize(o) == 0]
    if run.returncode != 0 or incomplete:
        for o in outputs + [stamp]:
            if os.path.exists(o):
                os.remove(o)
        why = 'status %d' % run.returncode if run.returncode != 0 else 'no complete output'
        sys.stderr.write('gen_bindings: tolua++ failed on %s (%s)\n' % (package, why))
        return 1
    generated = [open(o, encoding='utf-8').read() for o in outputs if o.endswith('.cpp')]
    if report_problems(package_checks.check_hand_wrappers(package, generated)):
        for o in outputs + [stamp]:
            os.remove(o)
        return 1
    return 0


def report_problems(problems):
    for p in problems:
        sys.stderr.write('gen_bindings: %s\n' % p)
    return bool(problems)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
