# fish completion for corvane-convert and corvane. The commands, the options
# and the kinds after --to come from the program's own --help and formats.

function __corvane_convert_commands
    # The list may run over several lines, up to its full stop.
    corvane-convert --help 2>/dev/null | awk '/^  command /{on=1; sub(/^  command +/, "")} on{print; if (/\.$/) exit}' \
        | string join ' ' | string replace -a ' or ' ' ' | string match -ra '[a-z-]+'
end

function __corvane_convert_kinds
    corvane-convert formats 2>/dev/null | string match -r '^(\S+) .* yes$' | string match -r '^\S+$'
end

function __corvane_convert_options
    # "-o, --output <FILE>  what it does": the long names, with their value's name.
    corvane-convert --help 2>/dev/null | string match -r '^  (?:-\w, )?--([\w-]+)' | string match -r '^[\w-]+$'
end

# Folders, and the files of the kinds named, in either case.
function __corvane_files
    set -l token (commandline -ct)
    __fish_complete_directories $token ''
    for file in $token*
        test -f $file; or continue
        contains -- (string lower (string match -r '[^.]*$' -- $file)) $argv; and echo $file
    end
end

set -l ti 92i 9xi v2i 89i 83i 8xi 8ci 8ca 92g 9xg v2g 89g 83g 8xg
set -l images bmp png gif jpg jpeg pbm pgm ppm

complete -c corvane-convert -f
complete -c corvane-convert -n __fish_use_subcommand -a '(__corvane_convert_commands)'
complete -c corvane-convert -l to -x -a '(__corvane_convert_kinds)'
complete -c corvane-convert -s o -l output -r -F
complete -c corvane-convert -s d -l output-dir -x -a '(__fish_complete_directories)'
complete -c corvane-convert -l background -x -a 'white black'
complete -c corvane-convert -l light -x -a 'lightness linear'
complete -c corvane-convert -n 'string match -q -- "-*" (commandline -ct)' -a '--(__corvane_convert_options)'
complete -c corvane-convert -n '__fish_seen_subcommand_from info thumbnail' -a "(__corvane_files $ti)"
complete -c corvane-convert -n '__fish_seen_subcommand_from convert' -a "(__corvane_files $ti $images)"

complete -c corvane -l help -d 'how the viewer takes its command line'
complete -c corvane -l version -d 'the version'
complete -c corvane -f -a "(__corvane_files $ti $images)"
