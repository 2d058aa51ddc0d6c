import re, sys, os, collections
# Names defined at the top level of anonymous namespaces (or static at namespace scope) per file.
def strip(src):
    src = re.sub(r'//[^\n]*', '', src)
    src = re.sub(r'/\*.*?\*/', '', src, flags=re.S)
    src = re.sub(r'R"(\w*)\((.*?)\)\1"', '""', src, flags=re.S)
    src = re.sub(r'"(\\.|[^"\\\n])*"', '""', src)
    src = re.sub(r"'(\\.|[^'\\\n])*'", "''", src)
    return src
decl = re.compile(r'(?:^|[;{}])\s*(?:template\s*<[^;{}]*>\s*)?(?:(?:static|inline|constexpr|const|extern|thread_local)\s+)*'
                  r'(?:(struct|class|enum\s+class|enum|union)\s+(\w+)|using\s+(\w+)\s*=|'
                  r'[\w:<>,\s\*&]+?[\s\*&](\w+)\s*(?:\(|=|\[|\{|;))', re.S)
def names(path):
    s = strip(open(path, encoding='utf-8', errors='replace').read())
    out = set(); aliases = {}
    # walk, tracking stack of block kinds
    i = 0; stack = []; seg_start = 0; n = len(s)
    tops = []  # text segments at anon-namespace top level or file-level static
    buf = []
    anon_depth = None
    pat_ns = re.compile(r'namespace\s*(\w+(?:::\w+)*)?\s*$')
    cur = []
    for ch_i, ch in enumerate(s):
        if ch == '{':
            head = s[seg_start:ch_i]
            m = re.search(r'namespace\s*([\w:]*)\s*$', head)
            kind = 'ns' if m else 'blk'
            anon = m is not None and m.group(1) == ''
            inside_anon = any(k == 'anon' for k in stack)
            if stack == [] or all(k in ('ns','anon') for k in stack):
                if inside_anon or (kind=='blk' and re.search(r'\bstatic\b', head)):
                    tops.append(head + '{')
            stack.append('anon' if anon else kind)
            seg_start = ch_i + 1
        elif ch == '}':
            if stack: stack.pop()
            seg_start = ch_i + 1
        elif ch == ';':
            head = s[seg_start:ch_i]
            if all(k in ('ns','anon') for k in stack):
                # A namespace alias clashes wherever it stands at namespace scope, unless both name
                # the same namespace.
                if 'anon' in stack or re.search(r'^\s*static\b', head) or \
                        re.match(r'\s*namespace\s+\w+\s*=', head):
                    tops.append(head + ';')
            seg_start = ch_i + 1
    for t in tops:
        t = re.sub(r'\[\[[^\]]*\]\]', '', t).strip()
        if not t or t.startswith('#'): 
            t = '\n'.join(l for l in t.split('\n') if not l.strip().startswith('#')).strip()
            if not t: continue
        m = re.match(r'(?:template\s*<.*?>\s*)?(?:(?:static|inline|constexpr|const|extern|thread_local|consteval)\s+)*(struct|class|enum\s+class|enum|union)\s+(\w+)', t, re.S)
        if m: out.add(m.group(2)); continue
        m = re.match(r'using\s+(\w+)\s*=\s*([^;]*)', t)
        if m:
            aliases[m.group(1)] = re.sub(r'\s+', '', m.group(2)); continue
        m = re.match(r'namespace\s+(\w+)\s*=\s*([^;]*)', t)
        if m:
            aliases[m.group(1)] = re.sub(r'\s+', '', m.group(2)); continue
        if t.startswith('using ') or t.startswith('namespace'): continue
        m = re.match(r'(?:template\s*<.*?>\s*)?[^(=\[{]*?(\w+)\s*(?:\(|=|\[|\{|;)', t, re.S)
        if m and m.group(1) in aliases: continue
        if m and m.group(1) not in ('operator','TEST','TEST_F','TEST_P','INSTANTIATE_TEST_SUITE_P','TYPED_TEST','MATCHER_P','MATCHER'): out.add(m.group(1))
    return out, aliases

# The folder whose target a source belongs to: the simulated PC's folders are batched as one target,
# its operator tool apart; an area's subfolders (its handlers in comandos/, its win32/) go with the area,
# but the seam's back ends, each a library of its own.
def alvo(dp):
    partes = os.path.normpath(dp).split(os.sep)
    if partes[:2] == ['src', 'simulado'] and partes[2:3] != ['ferramenta']:
        return os.path.join('src', 'simulado')
    if partes[0] == 'src' and len(partes) > 2 and partes[1] != 'so' and partes[1] != 'simulado':
        return os.path.join(*partes[:2])
    return dp
groups = collections.defaultdict(list)
for root in sys.argv[1:]:
    for dp, dn, fn in os.walk(root):
        for f in sorted(fn):
            if f.endswith('.cpp'):
                groups[alvo(dp)].append(os.path.join(dp, f))
# Files of one folder go into colours: no two files of a colour share a file-local name, so each
# colour can be batched freely. Colour 0 is every file that clashes with nothing before it.
for d, files in sorted(groups.items()):
    cores = []  # (names, aliases, first file of each name)
    for f in sorted(files):
        ns, al = names(f)
        for k, (seen, seen_alias) in enumerate(cores):
            clash = [x for x in ns if x in seen or x in seen_alias]
            clash += [a for a, rhs in al.items() if a in seen or (a in seen_alias and seen_alias[a][0] != rhs)]
            if not clash:
                break
            if k == 0:
                primeiro = (clash[:4], seen.get(clash[0]) or seen_alias[clash[0]][1])
        else:
            cores.append(({}, {}))
            k = len(cores) - 1
        seen, seen_alias = cores[k]
        for x in ns: seen[x] = f
        for a, rhs in al.items(): seen_alias.setdefault(a, (rhs, f))
        if k:
            print(f, k, ' '.join(primeiro[0]), '<-', os.path.basename(primeiro[1]))
