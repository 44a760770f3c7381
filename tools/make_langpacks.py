#!/usr/bin/env python3
"""Writes the language packs of the installation (data/MultiLanguage/<code>/<class>.Lng).

Every form file under src/ gives the pack of its class: one element per component whose caption,
hint, hint word or list lines hold Chinese text (list lines as Items_n / Lines_n attributes). The
language keys of each class and the dialogs built in code are listed below. The packs are UTF-8
XML:

  ENG  English, from the table tools/langpacks/ENG.tsv (a text missing there is an error, so a
       new caption cannot slip through untranslated)
  CHT  traditional Chinese, the simplified texts converted with OpenCC (s2twp: Taiwan-standard
       characters and wording), with the few words it gets wrong for this program set right
  CHS  simplified Chinese: the built-in texts are simplified already, so only the language keys

It also writes the traditional-Chinese message catalogue data/messages.CHT.ini from
data/messages.ini (the English one, data/messages.ENG.ini, is written by hand).

usage: tools/make_langpacks.py [DATA_DIR]   (run from anywhere; needs the opencc command; writes
       into data/ of the source tree, or into DATA_DIR: the tests compare the two)
"""
import glob
import os
import re
import subprocess
import sys
from xml.sax.saxutils import quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHINESE = re.compile(r'[\u4e00-\u9fff]')
PROPERTIES = ('Caption', 'Hint', 'HintWord')
LISTS = ('Items.Strings', 'Lines.Strings', 'BeginWords.Strings', 'FinalWords.Strings', 'ChildHints.Strings')

# The texts of the language keys, by section: key -> built-in (simplified) text.
KEYS = {
    'TfrmBaseGene': {
        'sPublicVer': '(公开版)',
        'sExeVer': '[您现在运行的是Exe版本!]',
        'sDatePramError': '判断日期的函数第一个参数错误, 只能传下列三种物件:\rTSelectPanel, TMaskedit, TEdit',
        'sBBM': '同学, 你吗帮帮忙, 这个 Procedure 是专门给TSelectPanel元件用的!',
        'sProjectName': '方案名称',
        'sCreateTime': '创建时间',
        'sDeleteProj': '确实要删除此方案吗？',
        'sProjNameEmpty': '方案名不可空白!',
        'sProjNameError': '方案名长度不可大于20!',
        'sProjNameInvalid': '方案名含有无效字符!',
        'sProjNameExist': '此方案名称已经存在！',
        'sFailedRename': '更改方案名失败!',
        'sOption': '选择条件文字',
        'sOptionInf': '选择条件信息',
        'sEnvSetting': '环境设置',
    },
    'TfrmBaseRpt': {
        'sFailedReason': '产生报表失败! 原因: ',
        'sFailedRunJobQ': '启动队列管理员失败! ',
        'sFailedOpenRep': '开启报表失败! ',
    },
    'TfrmGeneCondition': {
        'sEmptyProjName': '方案名不可空白!',
        'sReplaceProj': '此方案名已存在！是否将原来的方案替换为此方案?',
    },
    'TfrmPortalUser': {'sUserId': '用户编号', 'sUserName': '用户名称'},
    'TfrmNotify': {
        'Cells00': '收件人', 'Cells10': '姓名', 'Cells20': '手机号码', 'Cells30': '邮箱地址',
        'Cells40': '类型', 'Cells50': '消息', 'Cells60': '短信', 'Cells70': '邮件',
    },
}

# Dialogs whose form files come from other units: component -> {property: text}; the component
# "" stands for the form itself (the root element's attributes). Only names the dialogs are known
# to have are listed; the root element's name does not matter.
DIALOGS = {
    'TfrmGeneCondition': ('frmGeneCondition', {
        'lblCondition': {'Caption': '         方案名'},
        'gbDateFields': {'Caption': '日期字段'},
        'edSetDate': {'Caption': '变动日期'},
        'spDate_B': {'Caption': '起始日期'},
        'spDate_E': {'Caption': '截止日期'},
        'cboSetDay1': {'Items': ['周', '月']},
        'cboSetDay2': {'Items': ['加/减', '第一天', '最后一天']},
        'cboSetDay_B1': {'Items': ['周', '月']},
        'cboSetDay_B2': {'Items': ['加/减', '第一天', '最后一天']},
        'cboSetDay_E1': {'Items': ['周', '月']},
        'cboSetDay_E2': {'Items': ['加/减', '第一天', '最后一天']},
        'btnOk': {'Caption': '确定'},
        'btnCancel': {'Caption': '取消'},
    }),
    'TfrmNotify': ('frmNotify', {
        '': {'Caption': '被通知人'},
        'BitBtn1': {'Caption': '确定'},
    }),
    'TfrmPortalUser': ('frmPortalUser', {
        '': {'Caption': 'Portal 用户信息查询'},
    }),
}


# Words the character tables turn into the wrong traditional form in this program's sense.
# Only characters the interface's own GB-to-Big5 conversion leaves as they are: a form converts
# its pack texts once more on its first show ("後台" would come out as "後臺" there).
TRADITIONAL_FIXES = {'籤核': '簽核', '型別': '類型', '稽核': '審核', '引數': '參數', '高階選項': '進階選項'}


def load_table(path):
    """(Chinese -> English, {(class, component, attribute): value}) of the English table."""
    table, places = {}, {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            zh, en = line.split('\t', 1)
            # "\r" stands for a carriage return.
            en = en.replace('\\r', '\r')
            if zh.startswith('@'):
                cls, component, attribute = zh[1:].split('.', 2)
                places[(cls, component, attribute)] = en
            else:
                table[zh.strip().replace('\\r', '\r')] = en
    return table, places


def parse_form(path):
    """(class name, form name, [(component, [(attribute, text)])]) of one form file."""
    text = open(path, encoding='utf-8').read()
    lines = text.split('\n')
    components = []
    stack = []
    cls = form = None
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        m = re.match(r'^(object|inherited)\s+(\w+)\s*:\s*(\w+)', line)
        if m:
            if cls is None:
                form, cls = m.group(2), m.group(3)
            stack.append((m.group(2), []))
        elif line == 'end' and stack:
            name, attrs = stack.pop()
            if attrs:
                components.append((name, attrs))
        else:
            m = re.match(r"^([\w.]+)\s*=\s*(.*)$", line)
            if m and stack:
                prop, value = m.group(1), m.group(2)
                if prop in LISTS and value.startswith('('):
                    items = []
                    rest = value[1:]
                    while True:
                        for s in re.findall(r"'((?:[^']|'')*)'", rest):
                            items.append(s.replace("''", "'"))
                        if rest.rstrip().endswith(')'):
                            break
                        i += 1
                        rest = lines[i].strip()
                    base = prop.split('.')[0]
                    if any(CHINESE.search(s) for s in items):
                        stack[-1][1].extend((f'{base}_{n}', s) for n, s in enumerate(items))
                elif prop in PROPERTIES:
                    s = ''.join(x.replace("''", "'") for x in re.findall(r"'((?:[^']|'')*)'", value))
                    if CHINESE.search(s):
                        stack[-1][1].append((prop, s))
        i += 1
    components.reverse()  # owners were closed last; keep the file's order instead
    order = {name: n for n, name in enumerate(re.findall(r'(?:object|inherited)\s+(\w+)\s*:', text))}
    components.sort(key=lambda c: order[c[0]])
    return cls, form, components


def translate(text, table, missing):
    stripped = text.strip()
    if not CHINESE.search(stripped):
        return text
    if stripped not in table:
        missing.add(stripped)
        return text
    # The blanks that line up a Chinese label would only push an English one aside.
    return table[stripped]


_traditional = {}


def prepare_traditional(texts):
    """Converts all Texts with one run of OpenCC (s2twp: Taiwan-standard characters and
    wording), so that to_traditional only looks them up."""
    todo = sorted({t for t in texts if CHINESE.search(t) and t not in _traditional})
    if not todo:
        return
    # One text a line; line breaks inside a text are carried as a private character.
    joined = '\n'.join(t.replace('\n', '\ue000') for t in todo) + '\n'
    out = subprocess.run(['opencc', '-c', 's2twp.json'], input=joined.encode('utf-8'), capture_output=True,
                         check=True).stdout.decode('utf-8')
    lines = out.split('\n')
    for text, converted in zip(todo, lines):
        for wrong, right in TRADITIONAL_FIXES.items():
            converted = converted.replace(wrong, right)
        _traditional[text] = converted.replace('\ue000', '\n')


def to_traditional(text):
    if not CHINESE.search(text):
        return text
    if text not in _traditional:
        prepare_traditional([text])
    return _traditional[text]


def xml_value(text):
    # Carriage returns and line feeds are kept as character references.
    return quoteattr(text).replace('\r', '&#13;').replace('\n', '&#10;')


def write_pack(path, root, components, keys):
    own = [attrs for name, attrs in components if name == '']
    head = ''.join(f' {a}={xml_value(v)}' for attrs in own for a, v in attrs)
    out = ['<?xml version="1.0" encoding="UTF-8"?>', f'<{root}{head}>']
    for name, attrs in components:
        if attrs and name:
            out.append(f'  <{name} ' + ' '.join(f'{a}={xml_value(v)}' for a, v in attrs) + '/>')
    for key, text in keys:
        out.append(f'  <{key} Msg={xml_value(text)}/>')
    out.append(f'</{root}>')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out) + '\n')


def with_places(cls, components, places, unused):
    """Components with the English table's place-bound attributes laid over them."""
    out = [(name, list(attrs)) for name, attrs in components]
    for (pcls, component, attribute), value in places.items():
        if pcls != cls:
            continue
        unused.discard((pcls, component, attribute))
        entry = next((attrs for name, attrs in out if name == component), None)
        if entry is None:
            out.append((component, [(attribute, value)]))
            continue
        for i, (a, _) in enumerate(entry):
            if a == attribute:
                entry[i] = (attribute, value)
                break
        else:
            entry.append((attribute, value))
    return out


def write_catalogue(source, target):
    """The traditional-Chinese message catalogue from the simplified one: every text converted,
    sections, numbers and placeholders kept."""
    lines = open(source, encoding='utf-8').read().split('\n')
    texts = [line.split('=', 1)[1] for line in lines if '=' in line and not line.startswith(';')]
    prepare_traditional(texts)
    out = ["; The host's message catalogue in traditional Chinese, made from messages.ini by",
           '; tools/make_langpacks.py (do not edit; edit messages.ini and run the tool). The manager',
           "; answers from it when the installation's interface code page is 950."]
    for line in lines:
        if line.startswith(';'):
            continue
        if '=' in line:
            number, text = line.split('=', 1)
            line = number + '=' + to_traditional(text)
        out.append(line)
    while out and out[-1] == '':
        out.pop()
    with open(target, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out) + '\n')


def main(argv):
    data = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.join(ROOT, 'data')
    table, places = load_table(os.path.join(ROOT, 'tools', 'langpacks', 'ENG.tsv'))
    packs = {}
    for path in sorted(glob.glob(os.path.join(ROOT, 'src', '**', '*.form'), recursive=True)):
        cls, form, components = parse_form(path)
        packs[cls] = (form, components)
    for cls, (form, controls) in DIALOGS.items():
        if cls in packs:
            continue  # the form file exists now and speaks for itself
        components = []
        for name, props in controls.items():
            attrs = []
            for prop, value in props.items():
                if isinstance(value, list):
                    attrs.extend((f'{prop}_{n}', s) for n, s in enumerate(value))
                else:
                    attrs.append((prop, value))
            components.append((name, attrs))
        packs[cls] = (form, components)
    for cls in KEYS:
        packs.setdefault(cls, (cls, []))
    prepare_traditional([v for _, (_, comps) in packs.items() for _, attrs in comps for _, v in attrs] +
                        [v for keys in KEYS.values() for v in keys.values()])

    missing = set()
    unused = set(places)
    out = os.path.join(data, 'MultiLanguage')
    for cls, (form, components) in sorted(packs.items()):
        keys = list(KEYS.get(cls, {}).items())
        if not keys and not any(attrs for _, attrs in components):
            continue  # nothing of this class to translate
        eng = [(n, [(a, translate(v, table, missing)) for a, v in attrs]) for n, attrs in components]
        eng = with_places(cls, eng, places, unused)
        write_pack(os.path.join(out, 'ENG', cls + '.Lng'), form, eng,
                   [(k, translate(v, table, missing)) for k, v in keys])
        cht = [(n, [(a, to_traditional(v)) for a, v in attrs]) for n, attrs in components]
        write_pack(os.path.join(out, 'CHT', cls + '.Lng'), form, cht, [(k, to_traditional(v)) for k, v in keys])
        if keys:
            write_pack(os.path.join(out, 'CHS', cls + '.Lng'), form, [], keys)
    write_catalogue(os.path.join(ROOT, 'data', 'messages.ini'), os.path.join(data, 'messages.CHT.ini'))
    failed = 0
    if missing:
        sys.stderr.write('No English text in tools/langpacks/ENG.tsv for:\n' +
                         ''.join(f'  {m!r}\n' for m in sorted(missing)))
        failed = 1
    if unused:
        sys.stderr.write('tools/langpacks/ENG.tsv names places no pack has:\n' +
                         ''.join(f'  @{c}.{n}.{a}\n' for c, n, a in sorted(unused)))
        failed = 1
    return failed


if __name__ == '__main__':
    sys.exit(main(sys.argv))
