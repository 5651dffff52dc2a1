# bash completion for corvane-convert and corvane. The commands, the
# options and the kinds after --to come from the program's own --help and
# formats, so that they follow it.

# The kinds the programs read (_filedir takes them in upper case too).
_corvane_ti='92i|9xi|v2i|89i|83i|8xi|8ci|8ca|92g|9xg|v2g|89g|83g|8xg'
_corvane_readable="$_corvane_ti|bmp|png|gif|jpg|jpeg|pbm|pgm|ppm"

_corvane_convert()
{
    local cur prev words cword split
    _init_completion -s || return

    local program=${words[0]} help valued
    help=$("$program" --help 2>/dev/null)
    # The options that take a value, as --help shows them: "-o, --output <FILE>".
    valued=" $(sed -n 's/^  \(-[a-zA-Z]\), \(--[a-z-]*\) <.*/\1 \2/p; s/^  \(--[a-z-]*\) <.*/\1/p' <<<"$help" | tr '\n' ' ') "
    case $prev in
        --to)
            # The kinds formats lists as written.
            COMPREPLY=($(compgen -W "$("$program" formats 2>/dev/null | awk 'NR > 1 && $NF == "yes" { print $1 }')" -- "$cur"))
            return
            ;;
        -d | --output-dir)
            _filedir -d
            return
            ;;
        -o | --output)
            _filedir
            return
            ;;
        --background)
            COMPREPLY=($(compgen -W 'white black' -- "$cur"))
            return
            ;;
        --light)
            COMPREPLY=($(compgen -W 'lightness linear' -- "$cur"))
            return
            ;;
        --dither)
            $split && COMPREPLY=($(compgen -W 'dbs floyd-steinberg atkinson ordered none' -- "$cur"))
            return
            ;;
        --fit)
            $split && COMPREPLY=($(compgen -W 'cover stretch' -- "$cur"))
            return
            ;;
    esac
    [[ $valued == *" $prev "* ]] && return
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(sed -n 's/^  \(-[a-zA-Z], \)\{0,1\}\(--[a-z-]*\).*/\2/p' <<<"$help")" -- "$cur"))
        return
    fi

    # The command is the first word that is neither an option nor its value.
    local i command=
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -*) [[ $valued == *" ${words[i]} "* ]] && ((i++)) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done
    if [[ -z $command ]]; then
        local commands
        # The list may run over several lines, up to its full stop.
        commands=$(awk '/^  command /{on=1; sub(/^  command +/, "")} on{print; if (/\.$/) exit}' <<<"$help")
        commands=${commands%.}
        COMPREPLY=($(compgen -W "$(tr -d ',' <<<"${commands/ or / }")" -- "$cur"))
        return
    fi
    case $command in
        info | thumbnail) _filedir "$_corvane_ti" ;;
        convert) _filedir "$_corvane_readable" ;;
        formats) ;;
        *) _filedir ;;
    esac
} && complete -F _corvane_convert corvane-convert

_corvane()
{
    local cur prev words cword
    _init_completion || return
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        return
    fi
    _filedir "$_corvane_readable"
} && complete -F _corvane corvane
