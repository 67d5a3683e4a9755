#!/bin/sh
# The dialogue in a real terminal: an interactive shell in tmux starts the
# program, 30 and Enter are typed, and the screen must show the answer on
# the next line with the shell's prompt right after "old".
# The tmux server and its socket live in a scratch folder and go with it.
set -u
program=${USERINPUT_PROGRAM:?names no program to test}
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
need tmux tmux
make_scratch
t() { tmux -S "$scratch/socket" -f /dev/null "$@"; }
# shellcheck disable=SC2034 # run by lib.sh's trap
cleanup='t kill-server 2>/dev/null'

screen() { t capture-pane -p -t test; }

# Waits until the screen shows the text in $1 (a grep pattern).
wait_for() {
    i=0
    while ! screen | grep -q -- "$1"; do
        i=$((i + 1))
        if [ "$i" -gt 600 ]; then
            screen
            fail "never shown: $1"
        fi
        sleep 0.1
    done
}

t new-session -d -s test -x 100 -y 20 \
    "env -i PATH=/usr/bin:/bin TERM=screen PS1='ready> ' sh -i" || fail "cannot start tmux"
wait_for '^ready>'
# Clear the screen first, so that the dialogue starts on the first line.
t send-keys -t test "printf '\\033[H\\033[2J'; ${USERINPUT_WRAPPER:-} ${USERINPUT_EMULATOR:-} '$program'" Enter
wait_for '^Hi, how old are you?$'
t send-keys -t test 30 Enter
wait_for 'years old'
sleep 0.2

# The pane without the blanks that end its lines.
got=$(screen | sed -e 's/ *$//' | head -n 3)
want=$(printf 'Hi, how old are you?30\nYou are 30 years oldready>\n')
[ "$got" = "$want" ] || fail "$(printf 'the screen differs\n--- want\n%s\n--- got\n%s' "$want" "$got")"
echo "screen as expected"
