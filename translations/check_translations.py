#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# check_translations.py EXTRACTED.ts COMMITTED.ts...: every source text that
# lupdate finds in the code (EXTRACTED.ts) is in each committed translation,
# with a finished, non-empty translation; nothing is left over.
import sys
import xml.etree.ElementTree as ET

def messages(path):
    found = {}
    for context in ET.parse(path).getroot().iter('context'):
        name = context.findtext('name')
        for m in context.iter('message'):
            t = m.find('translation')
            found[(name, m.findtext('source'))] = t
    return found

extracted = messages(sys.argv[1])
failures = 0
for committed_path in sys.argv[2:]:
    committed = messages(committed_path)
    for key in sorted(extracted.keys() - committed.keys()):
        print('%s: no translation of %r (context %s); run the update-translations target' % (committed_path, key[1], key[0]))
        failures += 1
    for key in sorted(committed.keys() - extracted.keys()):
        print('%s: %r (context %s) is no longer in the code' % (committed_path, key[1], key[0]))
        failures += 1
    for key, t in sorted(committed.items()):
        if key in extracted and (t is None or t.get('type') in ('unfinished', 'obsolete', 'vanished') or not (t.text or '').strip()):
            print('%s: %r (context %s) is not translated' % (committed_path, key[1], key[0]))
            failures += 1
print('%d source texts, %d problems' % (len(extracted), failures))
sys.exit(1 if failures else 0)
