# bash completion for tarnwick-console
_tarnwick_console() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    --simulate-device|--save-report) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --simulate-fault|--wait) return ;;
  esac
  COMPREPLY=($(compgen -W "-y --yes -q --quiet -v --verbose --save-report --simulate --simulate-slow --simulate-refused --simulate-device --simulate-fault --wait --check --json -h --help -V --version help" -- "$cur"))
}
complete -F _tarnwick_console tarnwick-console
