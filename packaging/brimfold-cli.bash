# bash completion for brimfold-cli
#
# Commands, options and operands are read from the tool's own --help output, so
# the completion follows whatever the installed tool offers. Bookmark, picture
# and setting names come from the tool too (bookmarks list, images, settings list).

# Files ending in one of the given extensions (any case), and folders to walk into.
_brimfold_cli_files()
{
    local cur=$1 ext item lower
    shift
    local IFS=$'\n'
    for item in $(compgen -f -- "$cur"); do
        if [[ -d $item ]]; then
            COMPREPLY+=("$item/")
            continue
        fi
        lower=${item,,}
        for ext in "$@"; do
            if [[ $lower == *."$ext" ]]; then
                COMPREPLY+=("$item")
                break
            fi
        done
    done
    compopt -o nospace -o filenames 2>/dev/null
}

# First tab-separated column of a listing, without the default bookmark's "*".
_brimfold_cli_names()
{
    local cur=$1 line name
    shift
    while IFS= read -r line; do
        name=${line%%$'\t'*}
        name=${name#\*}
        [[ -n $name && $name == "$cur"* ]] && COMPREPLY+=("$name")
    done < <("$@" 2>/dev/null)
}

_brimfold_cli_operand()
{
    local kind=$1 cur=$2 cli=$3 command=$4 page=$5
    case $kind in
        PAGE | NEW) _brimfold_cli_files "$cur" htm html ;;
        PHOTO) _brimfold_cli_files "$cur" jpg jpeg jpe png bmp rle gif ;;
        BOOKMARK) _brimfold_cli_names "$cur" "$cli" --no bookmarks list ;;
        NAME)
            case $command in
                "bookmarks add") ;;
                bookmarks\ *) _brimfold_cli_names "$cur" "$cli" --no bookmarks list ;;
                settings\ *) _brimfold_cli_names "$cur" "$cli" --no settings list ;;
                *) [[ -n $page ]] && _brimfold_cli_names "$cur" "$cli" --no images "$page" ;;
            esac
            ;;
    esac
}

_brimfold_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits "--option=value" at the "=".
    [[ $prev == "=" && $COMP_CWORD -gt 1 ]] && prev=${COMP_WORDS[COMP_CWORD - 2]}
    local cli=${COMP_WORDS[0]}
    COMPREPLY=()

    # The words before the cursor without the options every command takes.
    local args=() i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --yes | --no | -h | --help) ;;
            *) args+=("$word") ;;
        esac
    done

    # The overview lists every command as "  name usage"; a name has one or two
    # lower-case words, the usage starts with an operand or an option.
    local forms=() line
    while IFS= read -r line; do
        [[ $line == "  "* ]] && forms+=("${line#  }")
    done < <("$cli" --help 2>/dev/null | sed -n '/^commands:/,$p')

    local names=() first second form
    for form in "${forms[@]}"; do
        read -r first second _ <<<"$form"
        if [[ $second =~ ^[a-z][a-z-]*$ ]]; then
            names+=("$first $second")
        else
            names+=("$first")
        fi
    done

    if ((${#args[@]} == 0)); then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--yes --no --help --version" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$(printf '%s\n' "${names[@]}" | cut -d' ' -f1 | sort -u)" -- "$cur")
        fi
        return
    fi

    local command="" name
    for name in "${names[@]}"; do
        if [[ $name == "${args[0]}" || $name == "${args[0]} ${args[1]-}" ]]; then
            command=$name
        fi
    done
    if [[ -z $command ]]; then
        if ((${#args[@]} == 1)); then
            local seconds=()
            for name in "${names[@]}"; do
                [[ $name == "${args[0]} "* ]] && seconds+=("${name#* }")
            done
            mapfile -t COMPREPLY < <(compgen -W "${seconds[*]}" -- "$cur")
        fi
        return
    fi

    # The command's usage line: its operands, its options and the values they take.
    local usage command_words
    read -r -a command_words <<<"$command"
    usage=$("$cli" "${command_words[@]}" --help 2>/dev/null | sed -n 's/^usage: brimfold-cli //p')
    usage=${usage#"$command"}
    local tokens=() operands=() options=() values=()
    read -r -a tokens <<<"$usage"
    local n=${#tokens[@]} token option
    for ((i = 0; i < n; i++)); do
        token=${tokens[i]#[}
        if [[ $token == -* ]]; then
            option=${token%]}
            options+=("$option")
            local value=""
            if [[ $token != *"]" && $((i + 1)) -lt $n && ${tokens[i + 1]} != [-[]* ]]; then
                value=${tokens[i + 1]%]}
                ((i++))
            fi
            values+=("$value")
        else
            operands+=("${token%]}")
        fi
    done

    # A value for the option just typed.
    for ((i = 0; i < ${#options[@]}; i++)); do
        if [[ ${options[i]} == "$prev" && -n ${values[i]} ]]; then
            case $prev in
                --bookmark) _brimfold_cli_names "$cur" "$cli" --no bookmarks list ;;
                --template | -o) _brimfold_cli_files "$cur" htm html ;;
                *)
                    if [[ ${values[i]} == *"|"* ]]; then
                        mapfile -t COMPREPLY < <(compgen -W "${values[i]//|/ }" -- "$cur")
                    fi
                    ;;
            esac
            return
        fi
    done

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${options[*]} --help" -- "$cur")
        return
    fi

    # Which operand the cursor is on: the typed operands, options and their values left out.
    local typed=() skip=""
    for ((i = ${#command_words[@]}; i < ${#args[@]}; i++)); do
        word=${args[i]}
        if [[ $word == "=" ]]; then
            skip=1
            continue
        fi
        if [[ -n $skip ]]; then
            skip=""
            continue
        fi
        local j taken=""
        for ((j = 0; j < ${#options[@]}; j++)); do
            if [[ ${word%%=*} == "${options[j]}" ]]; then
                taken=1
                [[ -n ${values[j]} && $word != *=* ]] && skip=1
            fi
        done
        [[ -z $taken ]] && typed+=("$word")
    done
    local position=${#typed[@]} kind=""
    if ((position < ${#operands[@]})); then
        kind=${operands[position]}
    elif ((${#operands[@]} > 0)) && [[ ${operands[-1]} == *... ]]; then
        kind=${operands[-1]}
    fi
    local page=""
    [[ ${operands[0]-} == PAGE && ${#typed[@]} -gt 0 ]] && page=${typed[0]}
    _brimfold_cli_operand "${kind%...}" "$cur" "$cli" "$command" "$page"
}

complete -F _brimfold_cli brimfold-cli
