#!/usr/bin/env bash
# A MariaDB server as its package leaves it, for the tests that set a server up
# the way the README tells an administrator to: no database and no account but
# root over the socket. It listens on 127.0.0.1 and has scripts/localdb's
# certificate authority and server certificate in DIR/tls (ca.pem,
# server-cert.pem, server-key.pem), but no TLS of its own: the lines of
# CNF_FILE (the README's, with DIR/tls for its certificate folder) come after
# the server's own and give it that.
#
#   fresh_server.sh start DIR CNF_FILE   start the server; DIR/port holds its port,
#                                        DIR/my.cnf's [client] reaches it as root
#   fresh_server.sh destroy DIR          stop it and remove DIR
set -euo pipefail

# shellcheck source=../../scripts/localdb
source "$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)/../../scripts/localdb"
# shellcheck disable=SC2034 # the name localdb's messages start with
PROG=fresh_server

# The package's own lines: where the server keeps its files, and the loopback.
write_fresh_cnf() {
    local extra=$1 user_line=""
    [[ -d $DIR/tmp ]] || mkdir -m 0700 -- "$DIR/tmp"
    if ((EUID == 0)); then
        user_line="user = root"
    fi
    {
        cat <<EOF
[mysqld]
$user_line
bind-address = 127.0.0.1
port         = $PORT
socket       = $SOCK
pid-file     = $PIDFILE
datadir      = $DATA
tmpdir       = $DIR/tmp
log-error    = $LOG
innodb_buffer_pool_size = 64M

EOF
        cat -- "$extra"
        cat <<EOF

[client]
socket = $SOCK
port   = $PORT
user   = root
EOF
    } | write_file "$CNF" 0644
}

fresh_tls() {
    mkdir -p -- "$DIR"
    : >"$DIR/$MARKER"
    chmod 0700 "$DIR"
    need_tools
    ensure_tls
}

fresh_start() {
    local extra=$1 rc i
    [[ -f $extra ]] || die "no configuration file: $extra"
    fresh_tls
    ensure_port
    write_fresh_cnf "$extra"
    ensure_datadir
    for ((i = 0; ; i++)); do
        rc=0
        launch || rc=$?
        ((rc == 0)) && break
        if ((rc == 2 && PORT_AUTO == 1 && i < 5)); then
            # Another server took the port between the probe and the bind.
            PORT=$(pick_free_port)
            printf '%s\n' "$PORT" | write_file "$PORTFILE" 0644
            write_fresh_cnf "$extra"
            continue
        fi
        show_log_tail
        die "mariadbd did not start (launch ended with $rc)"
    done
    open_root_to_owner
}

(($# >= 2)) || die "usage: fresh_server.sh {start DIR CNF_FILE | destroy DIR}"
set_dir "$2"
case $1 in
    start)
        (($# == 3)) || die "start needs DIR and CNF_FILE"
        fresh_start "$3"
        ;;
    destroy)
        [[ -d $DIR ]] || exit 0
        is_localdb_dir || die "refusing to remove $DIR: it was not made here"
        need_client_tools
        stop_server
        rm -rf -- "$DIR"
        ;;
    *) die "unknown command: $1" ;;
esac
