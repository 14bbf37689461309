# Shared by the bench scripts (sourced).

# The driver options every bench run gives data set STEM (STEM.nam, STEM.dat):
# seed 1, the default population, a minimum covering of 2 % of the learning
# examples (at least 2), "BitString 1 chance" 0.5 for up to 8 features and 0.9
# for more.
bench_options() {
  local stem=$1 learn features chance cover
  learn=$(grep -c . "$stem.dat" || true)
  features=$(( $(grep -v '^#' "$stem.nam" | grep -c '\.' || true) - 1 ))
  chance=0.5; [ "$features" -gt 8 ] && chance=0.9
  cover=$(( learn / 50 )); [ "$cover" -lt 2 ] && cover=2
  echo "--seed 1 --pop 500 --mincover $cover --bitchance $chance"
}

# Milliseconds as seconds with two decimals.
ms() { printf '%d.%02d' $(( $1 / 1000 )) $(( $1 % 1000 / 10 )); }
