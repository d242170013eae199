#!/usr/bin/env bash
# The README's recipe for a gallery rendered on other machines: GNU parallel
# runs the shards over ssh on two "hosts" (this machine, through an sshd of
# the test's own on two high ports, with its own host key, config and a
# client key made for the test), --return brings their files back, and
# --index-only makes them one gallery, the same as a single run's.
# sshd runs as root only (CI runs the tests as root); others skip.
# Usage: gallery_ssh_test.sh PATH/TO/fracshow
source "$(dirname "$0")/headless_lib.sh"
for tool in parallel rsync ssh ssh-keygen /usr/sbin/sshd; do
    command -v "$tool" > /dev/null || fail "$tool is missing: run scripts/install-deps test"
done
if [ "$(id -u)" != 0 ]; then
    echo "skipped: sshd logs in users as root only"
    exit 77
fi

# Two free ports above 20000, one sshd listening on both.
ports=$("$py" - <<'PY'
import socket
socks = [socket.socket() for _ in range(2)]
for s in socks:
    s.bind(('127.0.0.1', 0))
print(' '.join(str(s.getsockname()[1]) for s in socks))
PY
)
read -r port1 port2 <<< "$ports"
mkdir -p ssh && chmod 700 ssh
ssh-keygen -q -t ed25519 -N '' -f ssh/host_key
ssh-keygen -q -t ed25519 -N '' -f ssh/client_key
cp ssh/client_key.pub ssh/authorized_keys
cat > ssh/sshd_config <<EOF
ListenAddress 127.0.0.1:$port1
ListenAddress 127.0.0.1:$port2
HostKey $work/ssh/host_key
AuthorizedKeysFile $work/ssh/authorized_keys
PidFile $work/ssh/sshd.pid
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
EOF
cat > ssh/config <<EOF
Host host1 host2
    HostName 127.0.0.1
    User $(id -un)
    IdentityFile $work/ssh/client_key
    IdentitiesOnly yes
    UserKnownHostsFile $work/ssh/known_hosts
    StrictHostKeyChecking accept-new
    BatchMode yes
Host host1
    Port $port1
Host host2
    Port $port2
EOF
mkdir -p /run/sshd # privilege separation's empty folder
/usr/sbin/sshd -D -e -f ssh/sshd_config 2> sshd.log &
sshd=$!
track "$sshd"
sshd_answers() { ssh -F ssh/config host1 true 2> /dev/null && ssh -F ssh/config host2 true 2> /dev/null; }
wait_until 5 sshd_answers || fail "sshd does not answer: $(tail -n 5 sshd.log)"

"$prog" --gallery gallery --pictures 30 --jobs 2
mkdir remote here
cd here
# The recipe, with the program's path, and the remote side in a folder of
# its own (on real hosts the home folder).
parallel --will-cite --ssh "ssh -F $work/ssh/config" -S 1/host1,1/host2 --workdir "$work/remote" \
    --return gallery --halt now,fail=1 --joblog jobs \
    "$prog" --gallery gallery --pictures 30 --shard {}/4 --jobs 1 ::: 1 2 3 4 2> parallel.err ||
    fail "parallel failed: $(cat parallel.err)"
"$prog" --gallery gallery --index-only
[ "$(cut -f 2 jobs | tail -n +2 | sort -u | tr '\n' ' ')" = "host1 host2 " ] || fail "not both hosts: $(cat jobs)"
cd ..
[ "$(ls remote/gallery/*.png | wc -l)" = 30 ] || fail "the hosts did not render the 30 pictures"
diff -r gallery here/gallery > /dev/null || fail "the returned gallery is not the single run's: $(diff -r gallery here/gallery | head -n 5)"
kill "$sshd"
{ wait "$sshd"; } 2> /dev/null || true
echo "ok"
