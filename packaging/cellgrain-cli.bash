# Bash completion for cellgrain-cli: the commands, each command's options, and as FILEs the
# workbooks (by their extensions, in any letter case) and folders.
# Installed as share/bash-completion/completions/cellgrain-cli, loaded when first needed.

_cellgrain_cli_workbooks() {
    local cur=$1 path lower
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    for path in $(compgen -f -- "$cur"); do
        lower=${path,,}
        if [[ -d $path ]]; then
            COMPREPLY+=("$path")
        else
            case $lower in
            *.xls | *.xlsx | *.xlsm | *.xlsb | *.xlt | *.xltx | *.xltm | *.ods)
                COMPREPLY+=("$path")
                ;;
            esac
        fi
    done
}

_cellgrain_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="dump all containing without location block between sets merge"
    local listing="--ext --files-from --null-input --read-ahead --no-read-ahead --progress
        --no-progress --password --passwords-from --sheet --help"
    local output="-0 --null --jsonl --csv --csv-raw --save-text --save-csv --force"
    local results="--show-filename --keep-duplicates --shard $output $listing"
    local matching="-i --ignore-case --match-case -w --word -x --whole-cell -E --regex --ignore-accents -l
        --files-with-matches -L --files-without-match -m --max-count $results"
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    # The value of an option.
    case $prev in
    --files-from | --save-text | --save-csv | --passwords-from | --texts-from)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    --ext)
        COMPREPLY=($(compgen -W "xls xlsx xlsm xlsb xlt xltx xltm ods" -- "$cur"))
        return
        ;;
    --read-ahead | --text | --password | --sheet | -m | --max-count | --shard)
        return
        ;;
    esac

    # Options until "--", then only files.
    local word i
    for ((i = 2; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && { _cellgrain_cli_workbooks "$cur"; return; }
    done
    if [[ $cur == -* ]]; then
        case ${COMP_WORDS[1]} in
        dump) word=$listing ;;
        sets) word="--text --texts-from $matching" ;;
        containing | without) word=$matching ;;
        all | location | block | between) word=$results ;;
        merge) word="$output --help" ;;
        *) return ;;
        esac
        COMPREPLY=($(compgen -W "$word" -- "$cur"))
        return
    fi
    _cellgrain_cli_workbooks "$cur"
}

complete -F _cellgrain_cli cellgrain-cli
