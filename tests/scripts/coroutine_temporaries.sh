#!/usr/bin/env bash
# g++ 12 mishandles some temporaries that live inside a co_await expression: it destroys a braced
# temporary (an aggregate, a lambda holding a string) twice, and miscompiles a conditional between
# two tasks. Such code compiles without a word and fails at run time, now and then, as a double
# free. So every co_await takes a name or a plain call: braced temporaries, lambdas and `?:` are
# built in a statement of their own first. This test lists every co_await that breaks the rule.
set -euo pipefail
root="${1:?source root}"
found="$(find "$root/src" "$root/tools" -name '*.cpp' -o -name '*.h' | sort | xargs perl -0777 -ne '
  my $text = $_;
  $text =~ s{//[^\n]*}{}g;
  while ($text =~ /\bco_await\b([^;]*);/g) {
    my ($expression, $at) = ($1, $-[0]);
    if ($expression =~ /[\w>)\]]\s*\{|\[[^\]]*\]\s*(\(|\{)|\?/) {
      my $line = 1 + (substr($text, 0, $at) =~ tr/\n//);
      (my $shown = $expression) =~ s/\s+/ /g;
      print "$ARGV:$line: co_await$shown\n";
    }
  }
')"
if [ -n "$found" ]; then
  echo "co_await of a braced temporary, a lambda or a conditional (build it in a statement of its own):"
  echo "$found"
  exit 1
fi
