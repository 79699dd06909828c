#!/bin/sh
# Stands in for the claude and codex tools in tests (link it under either name). It answers
# "--version", and otherwise plays a scenario file, one line at a time:
#   @input            read standard input to its end      @input-line   read one line of it
#   @input-end        wait for standard input to close, keeping nothing
#   @close-input      close standard input unread
#   @sleep SECONDS    pause                               @exit CODE    end with that status
#   @wait-for PATH    pause until PATH exists
#   @stderr TEXT      a line on standard error            @stderr-bytes N   N bytes "e" on standard error
#   @replay FILE      copy a recorded file (under FAKE_FIXTURES) to standard output
#   @background       leave a sleeping process in the group  @ignore-term   ignore SIGTERM
#   @if-arg ARG LINE  play LINE only when ARG is one of the arguments;  @unless-arg ARG LINE  only when not
#   @if-env NAME LINE play LINE only when the variable NAME is set;      @unless-env NAME LINE only when not
#   anything else     printed as an output line
# FAKE_SCENARIO names the scenario of runs; the sign-in probe plays FAKE_AUTH_SCENARIO.claude or .codex;
# FAKE_RECORD, when set, is a folder that receives the arguments, environment, input and pids. They
# are read from "$HOME/.fake-env" when it exists.
tool=$(basename "$0")
[ -n "${HOME:-}" ] && [ -f "$HOME/.fake-env" ] && . "$HOME/.fake-env"
if [ "$1" = "--version" ]; then
    if [ "$tool" = codex ]; then echo "codex-cli ${FAKE_VERSION:-0.169.0}"; else echo "${FAKE_VERSION:-2.1.328} (Claude Code)"; fi
    exit 0
fi
# The sign-in probe names its subcommand after any settings flags.
scenario=${FAKE_SCENARIO:-}
previous=
for argument in "$@"; do
    case "$previous $argument" in
        "login status"|"auth status") scenario=${FAKE_AUTH_SCENARIO:+$FAKE_AUTH_SCENARIO.$tool} ;;
    esac
    previous=$argument
done
has_argument() {
    wanted=$1
    shift
    for argument in "$@"; do [ "$argument" = "$wanted" ] && return 0; done
    return 1
}
record=${FAKE_RECORD:-}
if [ -n "$record" ]; then
    mkdir -p "$record"
    : > "$record/$tool.args"
    for argument in "$@"; do printf '%s\0' "$argument" >> "$record/$tool.args"; done
    env > "$record/$tool.env"
    echo $$ > "$record/$tool.pid"
else
    record=/dev/null/none
fi
[ -n "$scenario" ] && [ -f "$scenario" ] || exit 0
play() {
    line=$1
    shift
    case "$line" in
        "@if-arg "* | "@unless-arg "* | "@if-env "* | "@unless-env "*)
            test=${line%% *}
            rest=${line#* }
            subject=${rest%% *}
            rest=${rest#* }
            case "$test" in
                @if-arg) has_argument "$subject" "$@" && play "$rest" "$@" ;;
                @unless-arg) has_argument "$subject" "$@" || play "$rest" "$@" ;;
                @if-env) eval "[ -n \"\${$subject+set}\" ]" && play "$rest" "$@" ;;
                @unless-env) eval "[ -n \"\${$subject+set}\" ]" || play "$rest" "$@" ;;
            esac
            return 0 ;;
        "@input") cat > "$record/$tool.stdin" 2>/dev/null || cat > /dev/null ;;
        "@input-end") cat > /dev/null ;;
        "@close-input") exec 0<&- ;;
        "@input-line") IFS= read -r request; printf '%s\n' "$request" > "$record/$tool.stdin" 2>/dev/null ;;
        "@sleep "*) sleep "${line#@sleep }" ;;
        "@wait-for "*) while [ ! -e "${line#@wait-for }" ]; do sleep 0.1; done ;;
        "@stderr "*) printf '%s\n' "${line#@stderr }" >&2 ;;
        "@stderr-bytes "*) head -c "${line#@stderr-bytes }" /dev/zero | tr '\0' 'e' >&2 ;;
        "@replay "*) cat "$FAKE_FIXTURES/${line#@replay }" ;;
        "@background") sleep 60 & echo $! > "$record/$tool.background" 2>/dev/null ;;
        "@ignore-term") trap '' TERM ;;
        "@exit "*) exit "${line#@exit }" ;;
        *) printf '%s\n' "$line" ;;
    esac
}
exec 3< "$scenario"
while IFS= read -r scenario_line <&3 || [ -n "$scenario_line" ]; do
    play "$scenario_line" "$@"
done
exit 0
