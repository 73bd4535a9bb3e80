# Fixtures of a sender job in the product home $R/home; source this file.
# Needs VL_SOURCE_DIR and VL_FAXFIXTURE.

# The simulated modem's capability entry as <home>/modems.
install_sim_modem_entry() {
  cat > "$R/home/modems" <<'ENTRY'
# simulated class 2 modem
SIMTEC:FAX2:1.0
	:OnBoardBuffer=256:CMDPrefix=AT:CMDSuffix=\r:ModemInit1=ATZ:ModemInit2=ATE0V1Q0:\
	:Class2=+FCLASS=2:C2DataBitOrder=+FBOR:C2DCECapability=+FDCC:C2LocalID=+FLID:\
	:C2TxData=+FDT:C2TxPagePunctuation=+FET=:DialPrefix=ATD:DialTone=T:WaitForCD=S7=:\
	:FlowHardware=&K3:FlowSoftware=&K4:QuoteChar=^P:EndOfStream=^P^C:\
	:C2Rate2400=0:C2Rate4800=1:C2Rate9600=3:C2Rate12000=4:C2Rate14400=5:
ENTRY
}
# A one-page fax data file at $R/home/send/data/$1, page data from netpbm.
make_fax_file() {
  "$VL_SOURCE_DIR/tests/support/make_g3_page" "fax for $1" "$R/$1.pbm" "$R/$1.g3"
  "$VL_FAXFIXTURE" "$R/home/send/data/$1" "$R/$1.g3"
}
