#!/usr/bin/env bash
# Runs cv and sweep job files under a real Slurm: a one-node cluster of this
# machine (Debian's slurm-wlm and munge, started here as root, with their own
# configuration and state in a scratch folder), the job files written into a
# folder whose name holds a blank and a ', one of them with 2000 runs; each is
# submitted with sbatch --wait, then collected, and the collected table must
# equal the table of the same plan run here. CI does not run it.
#
#   scripts/slurm_check.sh [BUILD_DIR]      (as root; installs slurm-wlm and munge when missing)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cli=$build/geseco-cli
[ "$(id -u)" -eq 0 ] || { echo "run as root: it starts slurmctld, slurmd and munged" >&2; exit 1; }
. "$root/scripts/deps.sh"
geseco_root=$root
geseco_packages="slurm-wlm munge" geseco_install_packages

scratch=$(mktemp -d)
conf=$scratch/slurm
mkdir -p "$conf/state" "$conf/spool" "$conf/log"
host=$(hostname -s)
cpus=$(nproc)
mem=$(( $(awk '/MemTotal/ {print $2}' /proc/meminfo) / 1024 - 512 ))
cat >"$conf/slurm.conf" <<CONF
ClusterName=geseco-check
SlurmctldHost=$host
AuthType=auth/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$conf/state
SlurmdSpoolDir=$conf/spool
SlurmctldPidFile=$conf/slurmctld.pid
SlurmdPidFile=$conf/slurmd.pid
SlurmctldLogFile=$conf/log/slurmctld.log
SlurmdLogFile=$conf/log/slurmd.log
ReturnToService=2
MaxArraySize=1001
NodeName=$host CPUs=$cpus RealMemory=$mem State=UNKNOWN
PartitionName=check Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$conf/slurm.conf
pids=""
stop() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  sleep 1
  rm -rf "$scratch"
}
trap stop EXIT

# munge's key, then the daemons in the foreground of their own processes.
if [ ! -s /etc/munge/munge.key ]; then
  dd if=/dev/urandom bs=1 count=1024 of=/etc/munge/munge.key 2>/dev/null
  chown munge:munge /etc/munge/munge.key 2>/dev/null || true
  chmod 400 /etc/munge/munge.key
fi
mkdir -p /run/munge && chown munge:munge /run/munge 2>/dev/null || true
su -s /bin/sh munge -c "munged --force" 2>/dev/null || munged --force
slurmctld -D -f "$conf/slurm.conf" &
pids="$pids $!"
slurmd -D -f "$conf/slurm.conf" &
pids="$pids $!"
for _ in $(seq 60); do
  sinfo -h -o %T 2>/dev/null | grep -q idle && break
  sleep 1
done
sinfo -h -o %T | grep -q idle || { echo "the one-node cluster did not come up" >&2; cat "$conf/log/"*; exit 1; }

status=0
work="$scratch/a folder's name"
mkdir -p "$work"
cp "$root/examples/iris/iris".{nam,dat,tes} "$work/"
check() {  # check NAME ARGS...: emit, sbatch --wait, collect, compare with the run here
  local name=$1
  shift
  rm -rf "$work/$name.jobs"*
  "$cli" "$@" --emit-jobs "$work/$name.jobs" --quiet >/dev/null 2>&1 || { echo "$name: emit failed"; status=1; return; }
  grep '^#SBATCH --array' "$work/$name.jobs.sbatch"
  sbatch --wait "$work/$name.jobs.sbatch" >/dev/null || { echo "$name: sbatch failed"; status=1; }
  "$cli" collect "$work/$name.jobs.results" >"$scratch/$name.collected" 2>&1 ||
    { echo "$name: collect failed: $(tail -1 "$scratch/$name.collected")"; status=1; return; }
  local csv=$work/iris.cv.csv
  [ "$1" = sweep ] && csv=$work/iris.sweep.csv
  untimed() { awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "seconds") s = i }
                       { out = ""; for (i = 1; i <= NF; i++) if (i != s) out = out (out == "" ? "" : ",") $i; print out }' "$1"; }
  untimed "$csv" >"$scratch/$name.slurm.csv"
  "$cli" "$@" --quiet >/dev/null 2>&1 || true
  untimed "$csv" >"$scratch/$name.here.csv"
  if cmp -s "$scratch/$name.slurm.csv" "$scratch/$name.here.csv"; then
    echo "$name: the collected table is the table run here"
  else
    echo "$name: the tables differ"
    status=1
  fi
}
check cv cv "$work/iris" --folds 5 --mincover 4 --pop 30
check sweep2000 sweep "$work/iris" --folds 10 --repeat 10 --pop 20 --maxgen 20 --mincover 4 \
  --grid seed=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20
# The same 2000 runs as 500 array tasks of 4 runs each.
check sweep500tasks sweep "$work/iris" --folds 10 --repeat 10 --pop 20 --maxgen 20 --mincover 4 \
  --grid seed=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20 --runs-per-task 4
exit $status
