simfolder="bell 206"
