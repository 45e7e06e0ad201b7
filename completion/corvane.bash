# Bash completion for corvane: the archive form's options and packet archives, the classic
# form's run modes and options. Installed as share/bash-completion/completions/corvane.

# Files starting with the word being completed whose names end like a packet (any letter
# case), and directories; every file when none ends so, so that an oddly named archive
# still completes.
_corvane_files() {
  local cur="$1" pattern="$2" name
  local -a directories=() packets=() others=()
  while IFS= read -r name; do
    if [[ -d $name ]]; then
      directories+=("$name")
    elif [[ ${name,,} =~ $pattern ]]; then
      packets+=("$name")
    else
      others+=("$name")
    fi
  done < <(compgen -f -- "$cur")
  [[ ${#packets[@]} -eq 0 ]] && packets=("${others[@]}")
  COMPREPLY+=("${directories[@]}" "${packets[@]}")
  compopt -o filenames 2>/dev/null
}

_corvane() {
  local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD-1]}"
  # Mail packets (.SU0 ... .SA9, .QWK), QWK replies (.REP), Blue Wave replies (.NEW), zips.
  local archives='\.((su|mo|tu|we|th|fr|sa)[0-9]|qwk|rep|new|zip)$'
  COMPREPLY=()
  if [[ $COMP_CWORD -eq 1 ]]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '--help -h --version' -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W 'convert' -- "$cur")
      # The classic form's first word names the packet, often by its .INF.
      _corvane_files "$cur" '\.inf$'
    fi
    return 0
  fi
  case "$prev" in
    --loss-report)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      compopt -o filenames 2>/dev/null
      return 0 ;;
  esac
  if [[ ${COMP_WORDS[1]} == convert ]]; then
    case "$prev" in
      -o)
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        compopt -o filenames 2>/dev/null
        return 0 ;;
      --inf)
        _corvane_files "$cur" '\.inf$'
        return 0 ;;
      --expect)
        mapfile -t COMPREPLY < <(compgen -W 'mail replies blue-wave-mail qwk-mail blue-wave-replies
                                              qwk-replies' -- "$cur")
        return 0 ;;
    esac
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '-o --inf --quiet --expect --classic --utf8
                                            --loss-report --help --version' -- "$cur")
    else
      _corvane_files "$cur" "$archives"
    fi
    return 0
  fi
  # The classic form: BBS_ID MODE, its options anywhere after BBS_ID.
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--extended --utf8 --loss-report' -- "$cur")
    return 0
  fi
  local k words=0
  for ((k = 2; k < COMP_CWORD; k++)); do
    case "${COMP_WORDS[k]}" in
      --loss-report) ((k++)) ;;
      --extended | --utf8) ;;
      *) ((words++)) ;;
    esac
  done
  # Modes are taken in any letter case.
  if [[ $words -eq 0 ]]; then
    mapfile -t COMPREPLY < <(compgen -W 'BW-QWK REP-BW BW-REP QWK-BW' -- "${cur^^}")
  fi
  return 0
}
complete -F _corvane corvane
