# shellcheck shell=bash
# Sourced by census-parallel.sh and census-slurm.sh: the checks and the record of a run, before
# anything is started or submitted.
#
#   read_run SCRIPT WHAT [--start-over] DIR N [census options]
#   record_run
#
# WHAT is the line of --help that says what SCRIPT does.
# read_run checks the arguments and writes nothing: it sets dir (made absolute, so that it means
# the same on every host), parts, census (the options the parts play by), outputs (--html and
# --svg among them, each made once, of the merged whole, after the merge) and start_over. With
# --dry-run among the census options it says what each part would play and what the merge would
# make, and exits. record_run records N and the census options in DIR/run, and the outputs in
# DIR/outputs, NUL-separated, for the parts and the merge to read: no argument is ever handed
# through a shell again. A DIR that holds the parts of another run (the reports, checkpoints and
# logs of the parts its DIR/run records) is refused unless --start-over was given, which removes
# those files and no other; census.json and census.svg stay until the new run's merge replaces
# them whole.

read_run() {
    script=$1
    local what=$2
    shift 2
    if [[ ${1-} == --help ]]; then
        echo "usage: $script [--start-over] DIR N [census options]"
        echo "$what"
        echo
        echo "  --start-over  remove the parts of another run that DIR holds"
        echo "  --help        this text"
        echo
        echo "The census options are pasianssi-census's; see pasianssi-census(1) and"
        echo "pasianssi-cluster(7). Among them, --html FILE and --svg FILE are made once,"
        echo "of the merged whole, after the merge; --dry-run says what each part would"
        echo "play and makes nothing."
        exit 0
    fi
    start_over=no
    if [[ ${1-} == --start-over ]]; then
        start_over=yes
        shift
    fi
    if (($# < 2)); then
        echo "usage: $script [--start-over] DIR N [census options]" >&2
        exit 2
    fi
    dir=$1
    [[ $dir == /* ]] || dir=$PWD/$dir
    parts=$2
    census=("${@:3}")
    if ! [[ $parts =~ ^[1-9][0-9]*$ ]]; then
        echo "$script: N must be a number of parts from 1 up, not '$parts'" >&2
        exit 2
    fi
    local options=("${census[@]}") option file i dry_run=no
    census=()
    outputs=()
    for ((i = 0; i < ${#options[@]}; ++i)); do
        option=${options[i]}
        case $option in
            --part | --part=* | --output | --output=* | --checkpoint | --checkpoint=*)
                echo "$script: each part's --part, --output and --checkpoint are the script's own" >&2
                exit 2
                ;;
            --html | --svg | --html=* | --svg=*)
                if [[ $option == *=* ]]; then
                    file=${option#*=}
                    option=${option%%=*}
                elif ((i + 1 < ${#options[@]})); then
                    file=${options[++i]}
                else
                    echo "$script: $option: a value is missing" >&2
                    exit 2
                fi
                # The merge may run elsewhere: a file is named from where the script was run.
                [[ -z $file || $file == - || $file == /* ]] || file=$PWD/$file
                outputs+=("$option" "$file")
                ;;
            --dry-run) dry_run=yes ;;
            *) census+=("$option") ;;
        esac
    done
    # The census refuses what it cannot play, more parts than deals among it, and outputs it
    # cannot write; the merge's own files are no output's.
    pasianssi-census "${census[@]}" "${outputs[@]}" --part "1/$parts" --json --quiet --dry-run \
        >/dev/null
    for ((i = 1; i < ${#outputs[@]}; i += 2)); do
        file=$(realpath -m -- "${outputs[i]}")
        case $file in
            "$dir"/run | "$dir"/outputs | "$dir"/census.json | "$dir"/census.svg | "$dir"/part-*)
                echo "$script: ${outputs[i - 1]} ${outputs[i]} is a file of the run's own in $dir" >&2
                exit 2
                ;;
        esac
    done
    if [[ $dry_run == yes ]]; then
        local k
        for ((k = 1; k <= parts; ++k)); do
            pasianssi-census "${census[@]}" --part "$k/$parts" --dry-run
        done
        echo "would merge the parts into $dir/census.json and $dir/census.svg${outputs[*]:+, then make ${outputs[*]}}"
        exit 0
    fi
}

# The files of the run that DIR/run records, as many as there are: its parts' reports,
# checkpoints, their locks and their logs.
recorded_files() {
    recorded=()
    [[ -e $dir/run ]] || return 0
    local record k file
    mapfile -d '' -t record <"$dir/run"
    if ! [[ ${record[0]-} =~ ^[1-9][0-9]*$ ]]; then
        echo "$script: $dir/run is not the record of a run" >&2
        exit 2
    fi
    for ((k = 1; k <= record[0]; ++k)); do
        for file in "$dir/part-$k".{json,checkpoint,checkpoint.lock,log}; do
            [[ -e $file ]] && recorded+=("$file")
        done
    done
    return 0
}

record_run() {
    mkdir -p -- "$dir"
    local record
    record=$(mktemp -- "$dir/run.XXXXXX")
    chmod 644 -- "$record"
    printf '%s\0' "$parts" "${census[@]}" >"$record"
    if [[ -e $dir/run ]] && cmp -s -- "$record" "$dir/run"; then
        rm -f -- "$record"
        return
    fi
    recorded_files
    if ((${#recorded[@]} > 0)); then
        if [[ $start_over == no ]]; then
            rm -f -- "$record"
            echo "$script: $dir holds the parts of another run; --start-over removes them" >&2
            exit 2
        fi
        rm -f -- "${recorded[@]}"
    fi
    mv -- "$record" "$dir/run"
    record=$(mktemp -- "$dir/outputs.XXXXXX")
    chmod 644 -- "$record"
    # printf writes its format once even with no arguments: no outputs are an empty file.
    ((${#outputs[@]} == 0)) || printf '%s\0' "${outputs[@]}" >"$record"
    mv -- "$record" "$dir/outputs"
}
