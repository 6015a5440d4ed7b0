simfolder="a320neo"
