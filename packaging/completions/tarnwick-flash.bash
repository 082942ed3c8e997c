# bash completion for tarnwick-flash
# The ports of the devices present, as list shows them; with the simulation
# options already typed, those of the simulated devices.
_tarnwick_flash_ports() {
  local i simulation=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --simulate|--simulate-slow) simulation+=("${COMP_WORDS[i]}") ;;
      --simulate-device|--simulate-count) simulation+=("${COMP_WORDS[i]}" "${COMP_WORDS[i+1]}") ;;
    esac
  done
  "${COMP_WORDS[0]}" "${simulation[@]}" --json list 2>/dev/null |
    sed -n 's/.*"port":"\([^"]*\)".*/\1/p'
}
_tarnwick_flash() {
  local cur prev command="" word
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="help info list doctor program verify erase watch restart leave"
  local global="--json --simulate --simulate-slow --simulate-device --simulate-fault --simulate-count --simulate-buses --simulate-bus-budget --simulate-arrivals --record --replay -q --quiet --force --allow-older --key --signature --require-signature -v --verbose -h --help -V --version"
  local flash="--device --path --port --app --restart --timeout --all --no-wait --watch --count --report --wait --serial"
  case $prev in
    --simulate-device|--record|--replay|--report|--key|--signature) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --root) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --port) COMPREPLY=($(compgen -W "$(_tarnwick_flash_ports)" -- "$cur")); return ;;
    --device|--path|--serial|--app|--timeout|--simulate-fault|--simulate-count|--simulate-buses|--simulate-bus-budget|--simulate-arrivals|--count) return ;;
  esac
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case $word in help|info|list|doctor|program|verify|erase|watch|restart|leave) command=$word ;; esac
  done
  case $command in
    "") COMPREPLY=($(compgen -W "$commands $global" -- "$cur")) ;;
    help) COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
    info) COMPREPLY=($(compgen -f -X '!*.cyacd' -- "$cur") $(compgen -d -- "$cur")) ;;
    list) COMPREPLY=($(compgen -W "--wait $global" -- "$cur")) ;;
    doctor) COMPREPLY=($(compgen -W "--root $global" -- "$cur")) ;;
    restart) COMPREPLY=($(compgen -W "--device --port --serial --wait $global" -- "$cur")) ;;
    leave) COMPREPLY=($(compgen -W "--device --port --serial --path --no-wait --wait $global" -- "$cur")) ;;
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
