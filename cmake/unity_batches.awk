# Cuts a target's sources into unity batches that keep file-local names apart.
#   awk -v size=8 -f unity_batches.awk a.cpp b.cpp ...   prints "<batch> <file>" for each file.
# A name is file-local when a line at column 0 declares it directly inside an anonymous namespace
# (functions, constants, types, aliases), when a line at column 0 of a named namespace declares a
# type or an alias in it, or when the file defines it as a macro. Two files that
# share one never land in one batch: in one translation unit the second would redefine it, or
# overload it and silently take the first file's calls. A file with a using-directive (other
# than for literals) gets a batch of its own, since the directive would reach the files after it;
# so does a file that includes X11's headers, whose macros (Status, None, Bool) would.

function reset_file() {
    depth = 0
    scopes = 0
    raw_end = ""
    in_comment = 0
}

# The line with comments, string and character literals blanked, braces counted as it goes.
function scan(line,    out, i, c, n, rest, start) {
    out = ""
    n = length(line)
    i = 1
    while (i <= n) {
        if (raw_end != "") {
            start = index(substr(line, i), raw_end)
            if (start == 0) return out
            i += start - 1 + length(raw_end)
            raw_end = ""
            out = out "\"\""
            continue
        }
        if (in_comment) {
            start = index(substr(line, i), "*/")
            if (start == 0) return out
            i += start + 1
            in_comment = 0
            continue
        }
        c = substr(line, i, 1)
        rest = substr(line, i)
        if (rest ~ /^\/\//) return out
        if (rest ~ /^\/\*/) { in_comment = 1; i += 2; continue }
        if (rest ~ /^R"[^(]*\(/ && (i == 1 || substr(line, i - 1, 1) !~ /[A-Za-z0-9_]/)) {
            start = index(rest, "(")
            raw_end = ")" substr(rest, 3, start - 3) "\""
            i += start
            continue
        }
        if (c == "\"" || (c == "'" && (i == 1 || substr(line, i - 1, 1) !~ /[0-9A-Fa-f]/))) {
            i++
            while (i <= n && substr(line, i, 1) != c) {
                if (substr(line, i, 1) == "\\") i++
                i++
            }
            i++
            out = out c c
            continue
        }
        if (c == "{") {
            depth++
            if (out ~ /(^|[^A-Za-z0-9_])namespace[ \t]*$/) {
                scope_depth[++scopes] = depth
                scope_anon[scopes] = 1
            } else if (out ~ /(^|[^A-Za-z0-9_])namespace[ \t]+[A-Za-z_:][A-Za-z0-9_:]*[ \t]*$/) {
                scope_depth[++scopes] = depth
                scope_anon[scopes] = 0
            }
        } else if (c == "}") {
            if (scopes > 0 && scope_depth[scopes] == depth) scopes--
            depth--
        }
        out = out c
        i++
    }
    return out
}

function declared_name(text,    name, cut) {
    sub(/^template[ \t]*<[^>]*>[ \t]*/, "", text)
    if (text ~ /^(struct|class|union|enum)[ \t]/) {
        sub(/^(struct|class|union|enum)[ \t]+((class|struct)[ \t]+)?/, "", text)
        match(text, /^[A-Za-z_][A-Za-z0-9_]*/)
        return substr(text, RSTART, RLENGTH)
    }
    # A using-declaration or alias may repeat in another file when it names the same thing:
    # its name carries what it names after an "@".
    if (text ~ /^using[ \t]+[A-Za-z_:][A-Za-z0-9_:]*::[A-Za-z_][A-Za-z0-9_]*[ \t]*;/) {
        sub(/^using[ \t]+/, "", text)
        sub(/[ \t]*;.*$/, "", text)
        match(text, /[A-Za-z_][A-Za-z0-9_]*$/)
        return substr(text, RSTART, RLENGTH) "@" text
    }
    if (text ~ /^using[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*=/) {
        sub(/^using[ \t]+/, "", text)
        match(text, /^[A-Za-z_][A-Za-z0-9_]*/)
        name = substr(text, RSTART, RLENGTH)
        sub(/^[^=]*=[ \t]*/, "", text)
        gsub(/[ \t;]/, "", text)
        return name "@" text
    }
    if (text ~ /^(using|namespace|public|private|protected|return|TEST|TEST_F|TEST_P)([^A-Za-z0-9_]|$)/) return ""
    cut = match(text, /[=({\[;]/)
    if (cut == 0) return ""
    text = substr(text, 1, cut - 1)
    sub(/[ \t]+$/, "", text)
    if (!match(text, /[A-Za-z_][A-Za-z0-9_]*$/)) return ""
    name = substr(text, RSTART, RLENGTH)
    if (name == "operator" || RSTART == 1) return ""
    return name
}

function bare(name) {
    sub(/@.*$/, "", name)
    return name
}

function clashes(batch, name,    key) {
    key = batch SUBSEP bare(name)
    return (key in taken) && (taken[key] != name || name !~ /@/)
}

FNR == 1 {
    reset_file()
    files[++file_count] = FILENAME
}

{
    line = $0
    at_scope = scopes > 0 && depth == scope_depth[scopes] && raw_end == "" && !in_comment
    anon_scope = at_scope && scope_anon[scopes]
    if (line ~ /^#[ \t]*define[ \t]+[A-Za-z_]/) {
        name = line
        sub(/^#[ \t]*define[ \t]+/, "", name)
        match(name, /^[A-Za-z_][A-Za-z0-9_]*/)
        names[file_count] = names[file_count] " " substr(name, RSTART, RLENGTH)
    }
    if (raw_end == "" && !in_comment && line ~ /^using namespace / && line !~ /literals/) alone[file_count] = 1
    if (line ~ /^#[ \t]*include[ \t]*<(X11|gdk\/x11)\//) alone[file_count] = 1
    text = scan(line)
    if (at_scope && text ~ /^[A-Za-z_]/ && (anon_scope || text ~ /^(using|struct|class|union|enum)[ \t]/)) {
        name = declared_name(text)
        if (name != "") names[file_count] = names[file_count] " " name
    }
}

END {
    batches = 0
    for (f = 1; f <= file_count; f++) {
        chosen = 0
        if (!alone[f]) {
            for (b = 1; b <= batches && !chosen; b++) {
                if (batch_size[b] >= size || batch_alone[b]) continue
                split(names[f], own, " ")
                clash = 0
                for (k in own) if (clashes(b, own[k])) { clash = 1; break }
                if (!clash) chosen = b
            }
        }
        if (!chosen) {
            chosen = ++batches
            batch_alone[chosen] = alone[f]
        }
        batch_size[chosen]++
        split(names[f], own, " ")
        for (k in own) taken[chosen, bare(own[k])] = own[k]
        print chosen, files[f] (debug ? " :" names[f] : "")
    }
}
