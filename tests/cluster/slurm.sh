# shellcheck shell=bash
# A one-node Slurm cluster of the tests' own, everything of it in one folder: munge's key and
# socket, slurm.conf, state, spool, logs and pid files. Sourced by the tests that need it:
#   slurm_start DIR   starts munged, slurmctld and slurmd, and exports SLURM_CONF
#   slurm_stop DIR    cancels every job, stops the daemons and waits until none is left
# Everything runs as root, as CI does; munged, which would rather not, is told to (--force).

# The daemons, and the processes started under them (slurmstepd among them), known by a mark in
# the environment that only the daemons are started with.
slurm_pids() {
    local dir=$1
    cat "$dir"/slurmctld.pid "$dir"/slurmd.pid "$dir"/munge/munged.pid 2>/dev/null
    grep -lsF "PASIANSSI_TEST_CLUSTER=$dir" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}

slurm_start() {
    local dir=$1 host port
    host=$(hostname -s)
    rm -rf "$dir"
    mkdir -p "$dir/munge" "$dir/state" "$dir/spool"
    chmod 700 "$dir/munge"
    mungekey --create --keyfile="$dir/munge/munge.key"
    PASIANSSI_TEST_CLUSTER=$dir munged --force --key-file="$dir/munge/munge.key" --socket="$dir/munge/munge.socket" \
        --log-file="$dir/munge/munged.log" --pid-file="$dir/munge/munged.pid" \
        --seed-file="$dir/munge/munged.seed"
    # Two ports of their own, away from a Slurm that the machine may run.
    port=$(shuf -i 20000-59000 -n 1)
    cat >"$dir/slurm.conf" <<CONF
ClusterName=pasianssi-test
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
MpiDefault=none
ReturnToService=2
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF=$dir/slurm.conf
    PASIANSSI_TEST_CLUSTER=$dir slurmctld -f "$SLURM_CONF"
    PASIANSSI_TEST_CLUSTER=$dir slurmd -f "$SLURM_CONF"
    for _ in $(seq 1 100); do
        sinfo -h -o %t 2>/dev/null | grep -q idle && return 0
        sleep 0.1
    done
    echo "slurm.sh: the cluster did not come up; its logs:" >&2
    tail -n 5 "$dir"/*.log "$dir"/munge/munged.log >&2
    return 1
}

slurm_stop() {
    local dir=$1 pid
    # Jobs are cancelled while the controller runs; asked when it does not, Slurm's commands
    # would wait for it.
    if [[ -f $dir/slurmctld.pid ]] && kill -0 "$(cat "$dir/slurmctld.pid")" 2>/dev/null; then
        export SLURM_CONF=$dir/slurm.conf
        scancel --user=root 2>/dev/null || true
        for _ in $(seq 1 50); do
            [[ -z $(squeue -h 2>/dev/null) ]] && break
            sleep 0.1
        done
    fi
    for pid in $(slurm_pids "$dir"); do kill "$pid" 2>/dev/null || true; done
    for _ in $(seq 1 100); do
        local alive=
        for pid in $(slurm_pids "$dir"); do kill -0 "$pid" 2>/dev/null && alive=1; done
        [[ -z $alive ]] && break
        sleep 0.1
    done
    for pid in $(slurm_pids "$dir"); do kill -KILL "$pid" 2>/dev/null || true; done
    # No pid file outlives its daemon, so that a later stop cannot hit a process of another.
    rm -f "$dir"/slurmctld.pid "$dir"/slurmd.pid "$dir"/munge/munged.pid
}
