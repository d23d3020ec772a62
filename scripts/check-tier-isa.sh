#!/usr/bin/env bash
# Fails when a processor tier's objects hold an instruction above that tier's
# set, any VEX- or EVEX-encoded instruction, or MMX; and when two tiers
# (one of them above SSE2) define the same inline or template symbol, which
# the linker would merge into one copy built for one of them.
#
# Usage: check-tier-isa.sh [--objdump PATH] --tier N object... [--tier M object...]
# Tier 0 is the reference code; it may use nothing above SSE2, like tier 1.
set -euo pipefail

objdump=objdump
nm=nm
declare -A objects
tier=""
while [ $# -gt 0 ]; do
  case "$1" in
    --objdump) objdump=$2; nm="$(dirname "$2")/nm"; [ -x "$nm" ] || nm=nm; shift 2 ;;
    --tier) tier=$2; objects[$tier]=""; shift 2 ;;
    *)
      [ -n "$tier" ] || { echo "an object before any --tier: $1" >&2; exit 2; }
      objects[$tier]+=" $1"; shift ;;
  esac
done

sse3='addsubpd|addsubps|haddpd|haddps|hsubpd|hsubps|lddqu|movddup|movshdup|movsldup|fisttp[slq]*|monitor|mwait'
ssse3='pabs[bwd]|palignr|phadd[wd]|phaddsw|phsub[wd]|phsubsw|pmaddubsw|pmulhrsw|pshufb|psign[bwd]'
sse41='blendpd|blendps|blendvpd|blendvps|dppd|dpps|extractps|insertps|movntdqa|mpsadbw|packusdw|pblendvb|pblendw|pcmpeqq|pextr[bdq]|phminposuw|pinsr[bdq]|pmaxs[bd]|pmaxu[wd]|pmins[bd]|pminu[wd]|pmovsx[bwd][wdq]|pmovzx[bwd][wdq]|pmuldq|pmulld|ptest|round[ps][sd]'
# Tier 4 may hold these on paths behind the run-time feature test.
guarded='crc32[bwlq]?|pclmul[a-z]*'
# tzcnt is absent on purpose: the compiler emits it (rep bsf) for baseline code, where
# older processors run it as bsf with the same result.
beyond='pcmpestri|pcmpestrm|pcmpistri|pcmpistrm|pcmpgtq|popcnt|lzcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|movbe|adcx|adox|aes[a-z]*|sha1[a-z0-9]*|sha256[a-z0-9]*|rdrand|rdseed|xgetbv|kmov[bwdq]|kand[a-z]*|kor[a-z]*'

forbidden_for() {
  case "$1" in
    0|1) echo "$sse3|$ssse3|$sse41|$guarded|$beyond" ;;
    2) echo "$ssse3|$sse41|$guarded|$beyond" ;;
    3) echo "$sse41|$guarded|$beyond" ;;
    4) echo "$beyond" ;;
    *) echo "unknown tier $1" >&2; exit 2 ;;
  esac
}

status=0
declare -A weak_owner
for t in "${!objects[@]}"; do
  pattern=$(forbidden_for "$t")
  for obj in ${objects[$t]}; do
    [ -f "$obj" ] || { echo "missing object: $obj" >&2; status=1; continue; }
    # Mnemonics of every instruction (AT&T syntax), with the function they sit in.
    found=$("$objdump" -d --no-show-raw-insn "$obj" | awk -v pat="^($pattern)$" '
      /^[0-9a-f]+ <.*>:$/ { fn = $2 }
      /^ *[0-9a-f]+:\t/ {
        split($0, parts, "\t"); insn = parts[2]; split(insn, words, " "); m = words[1]
        if (m ~ /^(rep|repz|repnz|lock|notrack|bnd|data16|addr32|rex[.a-z]*)$/) m = words[2]
        bad = ""
        if (m ~ pat) bad = "above the tier"
        else if (m ~ /^v/ && m !~ /^(verr|verw)$/) bad = "VEX or EVEX encoded"
        else if (m ~ /^\{(vex|vex3|evex)\}/) bad = "VEX or EVEX encoded"
        else if (insn ~ /%mm[0-7]/) bad = "MMX"
        if (bad != "") { print fn " " insn " (" bad ")"; n++ }
        if (n >= 20) exit
      }')
    if [ -n "$found" ]; then
      echo "tier $t: $obj:"; echo "$found" | sed 's/^/  /'
      status=1
    fi
    # Inline functions and template instances (weak code definitions) of this object.
    while read -r sym; do
      [ -n "$sym" ] || continue
      prev=${weak_owner[$sym]:-}
      if [ -n "$prev" ] && [ "$prev" != "$t" ] && { [ "$prev" -ge 2 ] || [ "$t" -ge 2 ]; }; then
        echo "tier $t and tier $prev both define $sym ($obj): give each tier its own namespace or internal linkage"
        status=1
      fi
      weak_owner[$sym]=$t
    done < <("$nm" --defined-only "$obj" | awk '$2 == "W" { print $3 }')
  done
done
[ $status -eq 0 ] && echo "every tier's objects stay within its instruction set"
exit $status
