# bash completion for tarnwick-flash
_tarnwick_flash() {
  local cur prev command="" word
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="help info list doctor program verify erase watch"
  local global="--json --simulate --simulate-slow --simulate-device --simulate-fault --simulate-count --simulate-buses --simulate-bus-budget --simulate-arrivals --record --replay -q --quiet -v --verbose -h --help -V --version"
  local flash="--device --path --port --app --restart --timeout --all --no-wait --count --report"
  case $prev in
    --simulate-device|--record|--replay|--report) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --device|--path|--port|--app|--timeout|--simulate-fault|--simulate-count|--simulate-buses|--simulate-bus-budget|--simulate-arrivals|--count) return ;;
  esac
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case $word in help|info|list|doctor|program|verify|erase|watch) command=$word ;; esac
  done
  case $command in
    "") COMPREPLY=($(compgen -W "$commands $global" -- "$cur")) ;;
    help) COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
    info) COMPREPLY=($(compgen -f -X '!*.cyacd' -- "$cur") $(compgen -d -- "$cur")) ;;
    list|doctor) COMPREPLY=($(compgen -W "$global" -- "$cur")) ;;
    *)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$flash $global" -- "$cur"))
      else
        COMPREPLY=($(compgen -f -X '!*.cyacd' -- "$cur") $(compgen -d -- "$cur"))
      fi
      ;;
  esac
}
complete -F _tarnwick_flash tarnwick-flash
