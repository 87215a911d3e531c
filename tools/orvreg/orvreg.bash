# bash completion for orvreg: its commands and options, the root names, and key paths read from
# the store itself (orvreg's hidden complete-key command lists the sub-keys of a prefix).

_orvreg_options() {
  case $1 in
    query) echo "--recursive --json" ;;
    set) echo "--type" ;;
    delete | watch) echo "--recursive" ;;
    export) echo "--encoding" ;;
    import) echo "--dry-run --json --lenient --encoding" ;;
    settings) echo "--json" ;;
    devices) echo "--configured --available --out-of-date --all-versions --json" ;;
    check) echo "--root" ;;
  esac
}

# Completes the key path in the current word, which may stand in quotes or with its backslashes
# escaped; the word only ever reaches orvreg as an argument.
_orvreg_keys() {
  local word=$1 quoted=
  local -a store=("${@:2}")
  if [[ $word == [\'\"]* ]]; then
    quoted=1
    word=${word:1}
  else
    word=${word//\\\\/\\}
  fi
  local candidate
  COMPREPLY=()
  while IFS= read -r candidate; do
    if [[ -n $quoted ]]; then
      COMPREPLY+=("$candidate")
    else
      COMPREPLY+=("$(printf '%q' "$candidate")")
    fi
  done < <(orvreg "${store[@]}" complete-key "$word" 2>/dev/null)
  # A key path goes on below the key: no space after it.
  compopt -o nospace 2>/dev/null
}

_orvreg() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local -a store=()
  local command= i=1 positional=0
  # The options before the command, then the command, then the positions after it.
  while ((i < COMP_CWORD)); do
    local word=${COMP_WORDS[i]}
    if [[ -z $command ]]; then
      case $word in
        --store)
          store=(--store "${COMP_WORDS[i + 1]}")
          ((i++))
          ;;
        --store=*) store=("$word") ;;
        -*) ;;
        *) command=$word ;;
      esac
    elif [[ $word == --type || $word == --root || $word == --encoding ]]; then
      # The value follows as the next word; --type=TYPE is one word, and an option like the rest.
      ((i++))
    elif [[ $word != -* ]]; then
      ((positional++))
    fi
    ((i++))
  done
  case $prev in
    --store)
      COMPREPLY=($(compgen -d -- "$cur"))
      return
      ;;
    --type)
      COMPREPLY=($(compgen -W "REG_SZ REG_EXPAND_SZ REG_DWORD REG_BINARY REG_MULTI_SZ" -- "$cur"))
      return
      ;;
    --root)
      COMPREPLY=($(compgen -W "HKLM HKCU" -- "$cur"))
      return
      ;;
    --encoding)
      return
      ;;
  esac
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "query set delete export import settings devices check watch
      --store --version --help" -- "$cur"))
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_orvreg_options "$command") --help" -- "$cur"))
    return
  fi
  case $command:$positional in
    query:0 | set:0 | delete:0 | export:0 | watch:0)
      _orvreg_keys "$cur" "${store[@]}"
      ;;
    export:1 | import:0)
      COMPREPLY=($(compgen -f -- "$cur"))
      ;;
  esac
}

complete -F _orvreg orvreg
