simfolder="boeing 737*800#cargo"
